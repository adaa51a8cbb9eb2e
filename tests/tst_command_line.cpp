// The program's command line: the port it starts on, what asks only for a text, and that a port
// given there changes nothing about the start but the name "Activar" opens.
#include "command_line.h"
#include "main_window.h"
#include "modal_boxes.h"
#include "serial_device_posix.h"
#include "virtual_scheduler.h"
#include "window_controls.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

std::unique_ptr<MainWindow> startWith(const QStringList &options, VirtualScheduler &clock)
{
    CommandLine commandLine;
    commandLine.process(QStringList {"latasrgb"} + options);
    auto window = std::make_unique<MainWindow>(clock, std::make_unique<serial::PosixDevice>());
    commandLine.applyTo(*window);
    return window;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void portToStartOn_data();
    void portToStartOn();
    void missingPortFailsOnlyOnActivar();
    void textOnlyRequests_data();
    void textOnlyRequests();
};

void TestCommandLine::portToStartOn_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("port");
    QTest::newRow("none") << QStringList {} << "COM1";
    QTest::newRow("device path") << QStringList {"--port", "/dev/ttyACM0"} << "/dev/ttyACM0";
    QTest::newRow("joined by =") << QStringList {"--port=/dev/ttyUSB1"} << "/dev/ttyUSB1";
    QTest::newRow("COM name") << QStringList {"--port", "COM3"} << "COM3";
    QTest::newRow("the last one") << QStringList {"--port", "/dev/ttyACM0", "--port", "/dev/ttyS2"}
                                  << "/dev/ttyS2";
}

void TestCommandLine::portToStartOn()
{
    QFETCH(QStringList, options);
    QFETCH(QString, port);
    ModalBoxes boxes;
    VirtualScheduler clock;
    const auto window = startWith(options, clock);
    const WindowControls ui(*window);
    QCOMPARE(ui.comPort->portName(), port);
    QVERIFY(!ui.comPort->isOpen());
    QVERIFY(!ui.redUpButton->isEnabled());
    QVERIFY(boxes.records().isEmpty());
}

void TestCommandLine::missingPortFailsOnlyOnActivar()
{
    ModalBoxes boxes;
    VirtualScheduler clock;
    const auto window = startWith({"--port", "/dev/no-such-board"}, clock);
    clock.advanceBy(1000ms);
    QVERIFY(boxes.records().isEmpty());

    const WindowControls ui(*window);
    ui.activateButton->click();
    clock.advanceBy(1000ms);
    QCOMPARE(boxes.texts(), QStringList {"Unable to open com port (win error code: 2)"});
    QCOMPARE(boxes.records().first().informativeText, QString());
    QVERIFY(!ui.comPort->isOpen());
    QVERIFY(!ui.connectionLamp->isLit());
    QVERIFY(!ui.redUpButton->isEnabled());
}

void TestCommandLine::textOnlyRequests_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("textOnly");
    QTest::newRow("nothing") << QStringList {} << false;
    QTest::newRow("--version") << QStringList {"--version"} << true;
    QTest::newRow("-v") << QStringList {"-v"} << true;
    QTest::newRow("--help") << QStringList {"--help"} << true;
    QTest::newRow("-h") << QStringList {"-h"} << true;
    QTest::newRow("--help-all") << QStringList {"--help-all"} << true;
    QTest::newRow("a port") << QStringList {"--port", "/dev/ttyACM0"} << false;
    QTest::newRow("--version as the port") << QStringList {"--port", "--version"} << false;
    QTest::newRow("Qt's own option") << QStringList {"-platform", "offscreen"} << false;
    QTest::newRow("after an unknown one") << QStringList {"--colour", "--version"} << true;
}

void TestCommandLine::textOnlyRequests()
{
    QFETCH(QStringList, options);
    QFETCH(bool, textOnly);
    CommandLine commandLine;
    QCOMPARE(commandLine.asksForTextOnly(QStringList {"latasrgb"} + options), textOnly);
}

QTEST_MAIN(TestCommandLine)
#include "tst_command_line.moc"
