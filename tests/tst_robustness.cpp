// Bad input wherever a user can give it: a board that fails or is unplugged at every step of the
// activation or while a box is open, a line that stops taking bytes, and the selections of the
// port dialog on an open link. Nothing may crash or hang, and every failure must come as one
// clear box.
#include "application.h"
#include "busy_clock.h"
#include "error_box.h"
#include "exception.h"
#include "flaky_device.h"
#include "modal_boxes.h"
#include "port_dialog.h"
#include "window_rig.h"

#include <QComboBox>
#include <QtTest>

#include <cerrno>

using namespace std::chrono_literals;
using serial::Operation;

class TestRobustness : public QObject
{
    Q_OBJECT

private slots:
    void activationFailingAtEachStep_data();
    void activationFailingAtEachStep();
    void unpluggedAtEachStepOfTheActivation_data();
    void unpluggedAtEachStepOfTheActivation();
    void failuresWhileABoxIsOpenDoNotStack();
    void stoppedLineFailsTheSendAtItsTimeOut_data();
    void stoppedLineFailsTheSendAtItsTimeOut();
    void stalledLineKeepsCodesWholeAndWaitsOnce_data();
    void stalledLineKeepsCodesWholeAndWaitsOnce();
    void dialogSettingsReachTheLine_data();
    void dialogSettingsReachTheLine();
    void oneBoxPerFailingRun_data();
    void oneBoxPerFailingRun();
    void clicksBetweenFailingRetriesWork();
    void salirBetweenFailingRetriesEndsTheProgram();
};

void TestRobustness::activationFailingAtEachStep_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("message");
    QTest::newRow("open") << int(Operation::Open) << "Unable to open com port (win error code: 5)";
    QTest::newRow("queues") << int(Operation::SetupQueues)
                            << "SetupComm function failed (win error code: 5)";
    QTest::newRow("line settings")
        << int(Operation::SetLineSettings) << "SetCommState function failed (win error code: 5)";
    QTest::newRow("time-outs") << int(Operation::SetTimeouts)
                               << "SetCommTimeouts failed (win error code: 5)";
}

void TestRobustness::activationFailingAtEachStep()
{
    QFETCH(int, operation);
    QFETCH(QString, message);
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &board = *device;
    WindowRig rig(std::move(device));
    const WindowControls &ui = rig.ui;
    board.failOn(Operation(operation), EIO);

    ModalBoxes boxes;
    ui.activateButton->click();
    rig.clock.advanceBy(1000ms);
    QCOMPARE(boxes.texts(), QStringList {message});
    QVERIFY(!board.isOpen()); // released again whatever step failed
    QVERIFY(!ui.comPort->isOpen());
    QVERIFY(!ui.connectionLamp->isLit());
    QVERIFY(!ui.unlockTimer->isEnabled());
    QVERIFY(!ui.redUpButton->isEnabled());

    board.recover();
    QCOMPARE(rig.activate(), QByteArray("700"));
    QVERIFY(ui.redUpButton->isEnabled());
}

void TestRobustness::unpluggedAtEachStepOfTheActivation_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("message");
    QTest::newRow("before Activar") << 0 << "Unable to open com port";
    QTest::newRow("between the open and the tick") << 1 << "WriteFile function failed";
    QTest::newRow("after the tick") << 2 << "WriteFile function failed";
}

void TestRobustness::unpluggedAtEachStepOfTheActivation()
{
    QFETCH(int, step);
    QFETCH(QString, message);
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    ModalBoxes boxes;
    const auto unplugAt = [&](int at) {
        if (step == at)
            rig.board.unplug();
    };
    unplugAt(0);
    ui.activateButton->click();
    unplugAt(1);
    rig.clock.advanceBy(100ms);
    unplugAt(2);
    ui.resetButton->click();
    ui.presetWhiteButton->click();
    rig.clock.advanceBy(1000ms);

    // The first failure is the one of the step unplugged; every send after it fails too.
    QVERIFY(!boxes.records().isEmpty());
    QVERIFY2(boxes.texts().first().startsWith(message + " (win error code: "),
        qPrintable(boxes.texts().first()));
    for (const QString &text : boxes.texts())
        QVERIFY2(text.startsWith("WriteFile function failed (win error code: ")
                || text == boxes.texts().first(),
            qPrintable(text));
    // What the user sees stays coherent: the lamp says whether the port is open.
    QCOMPARE(ui.connectionLamp->isLit(), ui.comPort->isOpen());
    QCOMPARE(ui.connectionLamp->isLit(), step > 0);
}

// The PC sequence keeps failing on an unplugged board while the box of a failed "Resetear" is
// open and the clock runs on: its failures are counted in that box, never shown over it.
void TestRobustness::failuresWhileABoxIsOpenDoNotStack()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    QCOMPARE(rig.activate(), QByteArray("700"));
    ui.pcSequenceButton->click();
    rig.board.unplug();

    int failedMeanwhile = 0;
    ModalBoxes boxes([&](QWidget &modal) {
        if (boxes.records().size() == 1) {
            rig.clock.advanceBy(4000ms); // five steps of the sequence
            failedMeanwhile = ModalBoxes::failuresCountedIn(modal);
        }
        ModalBoxes::closeNormally(modal);
    });
    ui.resetButton->click();
    QCOMPARE(failedMeanwhile, 5);
    QCOMPARE(boxes.deepest(), 1);
    QCOMPARE(boxes.records().size(), 1);
}

void TestRobustness::stoppedLineFailsTheSendAtItsTimeOut_data()
{
    QTest::addColumn<bool>("xoff");
    QTest::newRow("reader stopped, queue full") << false;
    QTest::newRow("XOFF from the board") << true;
}

// A send to a line that takes nothing returns at once and its code waits; once the line has
// taken nothing for a second, that is boxed like any failed write; the next send on the still
// stopped line fails at once, and once the line is freed the code that waited goes first, whole.
// The window is never held: the GUI thread never waits as long as 50 ms.
void TestRobustness::stoppedLineFailsTheSendAtItsTimeOut()
{
    QFETCH(bool, xoff);
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    QCOMPARE(rig.activate(), QByteArray("700"));
    if (xoff) {
        ui.comPort->setFlowControl(withFlowControl(ui.comPort->flowControl(), SoftwareFlow));
        rig.board.sendToProgram("\x13");
    } else {
        rig.board.stopReading();
    }
    const auto freeTheLine = [&] {
        if (xoff)
            rig.board.sendToProgram("\x11");
        return rig.board.takeBytes();
    };

    ModalBoxes boxes;
    BusyClock busy;
    busy.measure([&] { ui.presetRedButton->click(); }); // the red preset
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(ui.comPort->bytesWaiting(), 3);
    busy.measure([&] { rig.clock.advanceBy(999ms); });
    QCOMPARE(boxes.texts(), QStringList());
    rig.clock.advanceBy(1ms); // a second without a byte taken: boxed
    const QString timedOut
        = QString("WriteFile function failed (win error code: %1)").arg(ETIMEDOUT);
    QCOMPARE(boxes.texts(), QStringList {timedOut});
    QCOMPARE(ui.mixPanel->color(), QColor(Qt::red));
    QCOMPARE(ui.redLevelEdit->text(), QString("255"));

    busy.measure([&] { ui.presetAquaButton->click(); });
    QCOMPARE(boxes.texts(), (QStringList {timedOut, timedOut}));
    QVERIFY2(busy.longestMs() < 50, qPrintable(QString("%1 ms").arg(busy.longestMs())));

    QByteArray line = freeTheLine();
    ui.resetButton->click();
    line += rig.board.takeBytes();
    QCOMPARE(boxes.records().size(), 2);
    // The red code went whole, first; the aqua code never started.
    QCOMPARE(line.replace(".", ""), QByteArray("750999"));
}

void TestRobustness::stalledLineKeepsCodesWholeAndWaitsOnce_data()
{
    QTest::addColumn<bool>("xoff");
    QTest::newRow("reader stopped") << false;
    QTest::newRow("XOFF from the board") << true;
}

// The PC sequence runs into a line that stops taking codes (the board stops reading, or sends
// XOFF): the codes wait, a second later the stall is boxed once, its box counts the retries that
// fail under it, every later retry fails at once without a box; once the line is free the codes
// that waited go, the retry goes through, and the board has received whole codes only, the one
// the stall cut among them. The GUI thread never waits as long as 50 ms.
void TestRobustness::stalledLineKeepsCodesWholeAndWaitsOnce()
{
    QFETCH(bool, xoff);
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    QCOMPARE(rig.activate(), QByteArray("700"));
    ui.comPort->setFlowControl(withFlowControl(ui.comPort->flowControl(), SoftwareFlow));
    ui.pcSequenceButton->click();
    QCOMPARE(rig.board.takeBytes(), QByteArray("700"));
    if (xoff)
        rig.board.sendToProgram("\x13");

    BusyClock busy;
    int failedUnderTheBox = -1;
    ModalBoxes boxes([&](QWidget &modal) {
        if (boxes.records().size() == 1) {
            busy.measure([&] { rig.clock.advanceBy(8000ms); }); // ten retries of the failing step
            failedUnderTheBox = ModalBoxes::failuresCountedIn(modal);
        }
        ModalBoxes::closeNormally(modal);
    });
    // Steps until the line has stalled (a pseudo-terminal nobody reads takes about 21,000 bytes)
    // and a second has passed; the step that holds the box, whose loop waits for the user, is
    // not timed.
    BusyClock steps;
    qint64 longestStep = 0;
    for (int step = 0; step < 10000 && boxes.records().isEmpty() && longestStep < 1000; ++step) {
        const auto held = steps.measure([&] { rig.clock.advanceBy(800ms); });
        if (boxes.records().isEmpty())
            longestStep = std::max<qint64>(longestStep, held.count() / 1000);
    }
    busy.measure([&] { rig.clock.advanceBy(8000ms); }); // ten more retries, after the box

    QCOMPARE(boxes.texts(),
        QStringList {QString("WriteFile function failed (win error code: %1)").arg(ETIMEDOUT)});
    QCOMPARE(failedUnderTheBox, 10);
    QVERIFY2(longestStep < 50, qPrintable(QString("%1 ms").arg(longestStep)));
    QVERIFY2(busy.longestMs() < 50, qPrintable(QString("%1 ms").arg(busy.longestMs())));

    QByteArray line = xoff ? QByteArray() : rig.board.takeBytes();
    if (xoff) {
        rig.board.sendToProgram("\x11");
        line = rig.board.takeBytes();
    } else {
        QCOMPARE(line.size() % 3, 2); // the stall cut a code
    }
    QVERIFY(ui.redStepTimer->isEnabled() || ui.greenStepTimer->isEnabled()
        || ui.blueStepTimer->isEnabled() || ui.blackStepTimer->isEnabled());
    rig.clock.advanceBy(800ms); // what waited goes, and the retry goes through
    line += rig.board.takeBytes();
    QCOMPARE(boxes.records().size(), 1);
    QCOMPARE(line.size() % 3, 0);
    const QList<QByteArray> sequence {"700", "750", "800", "850"};
    for (qsizetype at = 0; at < line.size(); at += 3)
        QVERIFY2(sequence.contains(line.mid(at, 3)), line.mid(std::max<qsizetype>(0, at - 6), 15));
}

void TestRobustness::dialogSettingsReachTheLine_data()
{
    QTest::addColumn<QStringList>("chosen"); // baud rate, data bits, stop bits, parity, flow
    QTest::addColumn<int>("baud"); // 0: refused, the line keeps 9600 8N1
    QTest::addColumn<uint>("cflag"); // of CSTOPB | CRTSCTS
    QTest::addColumn<uint>("iflag"); // of IXON | IXOFF

    const QStringList plain {"9600", "8", "1", "None", "None"};
    const auto with = [&](int at, const QString &value) {
        QStringList chosen = plain;
        chosen[at] = value;
        return chosen;
    };
    // Rates in the termios table and others that go through the arbitrary-rate interface.
    for (const char *rate :
        {"110", "4800", "14400", "56000", "57600", "115200", "128000", "256000"})
        QTest::newRow(rate) << with(0, rate) << QByteArray(rate).toInt() << 0u << 0u;
    QTest::newRow("Custom, 9600") << with(0, "Custom") << 9600 << 0u << 0u;
    QTest::newRow("1.5 stop bits") << with(2, "1.5") << 9600 << uint(CSTOPB) << 0u;
    QTest::newRow("2 stop bits") << with(2, "2") << 9600 << uint(CSTOPB) << 0u;
    QTest::newRow("hardware flow") << with(4, "Hardware") << 9600 << uint(CRTSCTS) << 0u;
    QTest::newRow("software flow") << with(4, "Software") << 9600 << 0u << uint(IXON | IXOFF);
    QTest::newRow("2 stop bits, 57600, hardware")
        << QStringList {"57600", "8", "2", "None", "Hardware"} << 57600 << uint(CSTOPB | CRTSCTS)
        << 0u;
    // A pseudo-terminal carries 8 bits without parity only.
    QTest::newRow("7 bits refused") << with(1, "7") << 0 << 0u << 0u;
    QTest::newRow("5 bits refused") << with(1, "5") << 0 << 0u << 0u;
    QTest::newRow("even parity refused") << with(3, "Even") << 0 << 0u << 0u;
    QTest::newRow("mark parity refused") << with(3, "Mark") << 0 << 0u << 0u;
}

// Every accepted setting reaches the port (read back on the board's side), a refused one is
// reported once and leaves the link open on its former line; the codes flow on either way.
void TestRobustness::dialogSettingsReachTheLine()
{
    QFETCH(QStringList, chosen);
    QFETCH(int, baud);
    QFETCH(uint, cflag);
    QFETCH(uint, iflag);
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    QCOMPARE(rig.activate(), QByteArray("700"));
    rig.window->setPortList(
        [&] { return std::vector<serial::PortEntry> {{rig.board.path().toStdString()}}; });
    QStringList selected;
    QStringList failures;
    {
        ModalBoxes boxes([&](QWidget &modal) {
            auto *dialog = qobject_cast<PortDialog *>(&modal);
            if (!dialog)
                return ModalBoxes::closeNormally(modal);
            const PortDialogControls controls(*dialog);
            QComboBox *lists[] = {controls.baudRateBox, controls.dataBitsBox, controls.stopBitsBox,
                controls.parityBox, controls.flowControlBox};
            for (int i = 0; i < 5; ++i) {
                lists[i]->setCurrentText(chosen[i]);
                selected.append(lists[i]->currentText());
            }
            dialog->accept();
        });
        ui.selectPortButton->click();
        failures = boxes.texts().mid(1); // the boxes after the dialog's own
    }
    QCOMPARE(selected, chosen);

    const termios line = rig.board.settings();
    QCOMPARE(failures,
        baud ? QStringList()
             : QStringList {
                 QString("SetCommState function failed (win error code: %1)").arg(EINVAL)});
    QCOMPARE(rig.board.baudRate(), baud ? baud : 9600);
    QCOMPARE(line.c_cflag & (CSIZE | PARENB), tcflag_t(CS8));
    QCOMPARE(uint(line.c_cflag & (CSTOPB | CRTSCTS)), cflag);
    QCOMPARE(uint(line.c_iflag & (IXON | IXOFF)), iflag);
    QVERIFY(ui.comPort->isOpen());
    ui.resetButton->click();
    QCOMPARE(rig.board.takeBytes(), QByteArray("999"));
}

void TestRobustness::oneBoxPerFailingRun_data()
{
    // A retrying timer fails on a board that went away: boxed once, retried without a box; then
    // something happens, and its next failure is boxed again or not.
    QTest::addColumn<bool>("sequence"); // the sequence's step timer, else the activation tick
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("boxes");
    for (const bool sequence : {false, true}) {
        const char *timer = sequence ? "sequence step" : "activation tick";
        QTest::addRow("%s, nothing", timer) << sequence << "nothing" << 1;
        QTest::addRow("%s, a send goes through", timer) << sequence << "send" << 2;
        QTest::addRow("%s, change of port", timer) << sequence << "port" << 2;
        // A new activation's own tick fails too: one box for it, one for the sequence's step.
        QTest::addRow("%s, Activar", timer) << sequence << "activate" << (sequence ? 3 : 2);
    }
}

void TestRobustness::oneBoxPerFailingRun()
{
    QFETCH(bool, sequence);
    QFETCH(QString, then);
    QFETCH(int, boxes);
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &board = *device;
    WindowRig rig(std::move(device));
    const WindowControls &ui = rig.ui;
    ModalBoxes shown;
    if (sequence) {
        rig.activate();
        ui.pcSequenceButton->click();
        rig.clock.advanceBy(800ms); // black went through
        board.failOn(Operation::Write, EIO);
        rig.clock.advanceBy(800ms); // red fails
    } else {
        ui.activateButton->click();
        board.failOn(Operation::Write, EIO);
        rig.clock.advanceBy(100ms); // the tick fails
    }
    QCOMPARE(shown.records().size(), 1);
    rig.clock.advanceBy(2400ms);
    QCOMPARE(shown.records().size(), 1); // retried, not boxed again
    QVERIFY(sequence ? ui.redStepTimer->isEnabled() : ui.unlockTimer->isEnabled());

    PtyController other;
    if (then == "send") {
        board.recover();
        ui.resetButton->click();
        QCOMPARE(rig.board.takeBytes().right(3), QByteArray("999"));
        board.failOn(Operation::Write, EIO);
    } else if (then == "port") {
        ui.comPort->setPortName(other.path());
    } else if (then == "activate") {
        ui.activateButton->click();
    }
    rig.clock.advanceBy(1600ms);
    QCOMPARE(shown.records().size(), boxes);
    QCOMPARE(shown.deepest(), 1);
}

void TestRobustness::clicksBetweenFailingRetriesWork()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    rig.board.unplug();
    ModalBoxes shown;
    ui.activateButton->click();
    rig.clock.advanceBy(150ms); // the tick failed, its box was closed
    QCOMPARE(shown.records().size(), 1);

    ui.selectPortButton->click(); // the port dialog opens (and is cancelled)
    QCOMPARE(shown.records().last().title, QString("Setup"));
    rig.clock.advanceBy(100ms);
    ui.presetWhiteButton->click(); // a preset runs: white shown, its own send fails in its own box
    QCOMPARE(ui.mixPanel->color(), QColor(Qt::white));
    QCOMPARE(shown.records().size(), 3);
    QCOMPARE(shown.records().last().title, Application::title());
    rig.clock.advanceBy(1000ms);
    QCOMPARE(shown.records().size(), 3);
}

void TestRobustness::salirBetweenFailingRetriesEndsTheProgram()
{
    VirtualScheduler clock;
    PtyController board;
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &flaky = *device;
    ModalBoxes boxes;
    const int exitCode = Application::run([&] {
        auto window = std::make_unique<MainWindow>(clock, std::move(device));
        window->setPortName(board.path());
        QTimer::singleShot(0, window.get(), [&, ui = WindowControls(*window)] {
            ui.activateButton->click();
            flaky.failOn(Operation::Write, EIO);
            clock.advanceBy(350ms); // failed at 100, boxed; retried at 200 and 300
            flaky.recover(); // the next tick would send, but the user leaves first
            ui.actionQuit->trigger();
        });
        return window;
    });
    QCOMPARE(exitCode, 0);
    QCOMPARE(boxes.records().size(), 1);
    QCOMPARE(clock.activeTimers(), 0);
    clock.advanceBy(1000ms);
    QCOMPARE(board.takeBytes(), QByteArray());
}

QTEST_MAIN(TestRobustness)
#include "tst_robustness.moc"
