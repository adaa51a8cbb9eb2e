// The program's command line: the port it starts on, what asks only for a text, that a port
// given there changes nothing about the start but the name "Activar" opens, and where "--manual"
// finds the user manual, hands it to the system's opener and what it answers then.
#include "channels.h"
#include "command_line.h"
#include "fake_opener.h"
#include "main_window.h"
#include "modal_boxes.h"
#include "serial_device_posix.h"
#include "user_manual.h"
#include "virtual_scheduler.h"
#include "window_controls.h"

#include <QProcess>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The window as a start with nothing remembered makes it: on the port the command line gives.
std::unique_ptr<MainWindow> startWith(const QStringList &options, VirtualScheduler &clock)
{
    CommandLine commandLine;
    commandLine.process(QStringList {"latasrgb"} + options);
    auto window = std::make_unique<MainWindow>(clock, std::make_unique<serial::PosixDevice>());
    for (int channel = 1; channel <= Channels::kCount; ++channel) {
        if (!commandLine.port(channel).isEmpty())
            window->channels().can(channel).port().setPortName(commandLine.port(channel));
    }
    return window;
}

// Makes the files, relative to root.
void makeFiles(const QDir &root, const QStringList &files)
{
    for (const QString &file : files) {
        QVERIFY(root.mkpath(QFileInfo(file).path()));
        QFile made(root.filePath(file));
        QVERIFY(made.open(QIODevice::WriteOnly));
    }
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
    void manualRequest_data();
    void manualRequest();
    void manualBesideTheProgram_data();
    void manualBesideTheProgram();
    void manualFromTheCommandLine_data();
    void manualFromTheCommandLine();
    void portsOfTheChannels();
    void wrongCommandLines_data();
    void wrongCommandLines();
    void wrongCommandLineEndsWithoutADisplay_data();
    void wrongCommandLineEndsWithoutADisplay();
#ifdef LATAS_BOARD_PROGRAM
    void boardCommandLineNeedsNoDisplay_data();
    void boardCommandLineNeedsNoDisplay();
#endif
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

// "--port N=NAME" gives channel N its port; "--port NAME" is channel 1's.
void TestCommandLine::portsOfTheChannels()
{
    VirtualScheduler clock;
    const auto window = startWith(
        {"--port", "3=/dev/ttyUSB3", "--port", "/dev/ttyACM0", "--port", "2=COM2"}, clock);
    const Channels &channels = window->channels();
    QCOMPARE(channels.can(1).port().portName(), QStringLiteral("/dev/ttyACM0"));
    QCOMPARE(channels.can(2).port().portName(), QStringLiteral("COM2"));
    QCOMPARE(channels.can(3).port().portName(), QStringLiteral("/dev/ttyUSB3"));
    QVERIFY(!channels.can(4).hasBoard());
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
    QVERIFY2(boxes.records().first().informativeText.startsWith(
                 "El puerto «/dev/no-such-board» no existe. ¿Está conectada la placa?"),
        qPrintable(boxes.records().first().informativeText));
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

void TestCommandLine::manualRequest_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("manual");
    QTest::newRow("nothing") << QStringList {} << false;
    QTest::newRow("--manual") << QStringList {"--manual"} << true;
    QTest::newRow("with a port") << QStringList {"--port", "/dev/ttyACM0", "--manual"} << true;
    QTest::newRow("--manual as the port") << QStringList {"--port", "--manual"} << false;
}

void TestCommandLine::manualRequest()
{
    QFETCH(QStringList, options);
    QFETCH(bool, manual);
    CommandLine commandLine;
    commandLine.process(QStringList {"latasrgb"} + options);
    QCOMPARE(commandLine.asksForManual(), manual);
}

// The layouts the program is found in: the Debian package, the Windows folder, the build tree.
void TestCommandLine::manualBesideTheProgram_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("manual");
    QTest::newRow("installed") << QStringList {"usr/share/doc/latasrgb/manual/index.html"}
                               << "usr/bin"
                               << "usr/share/doc/latasrgb/manual/index.html";
    QTest::newRow("Windows folder")
        << QStringList {"LatasRGB-1.0-windows-x64/manual.html"} << "LatasRGB-1.0-windows-x64"
        << "LatasRGB-1.0-windows-x64/manual.html";
    QTest::newRow("build tree") << QStringList {"build/docs/manual/index.html"} << "build/app"
                                << "build/docs/manual/index.html";
    QTest::newRow("none") << QStringList {"usr/share/doc/latasrgb/copyright"} << "usr/bin"
                          << QString();
}

void TestCommandLine::manualBesideTheProgram()
{
    QFETCH(QStringList, files);
    QFETCH(QString, programDir);
    QFETCH(QString, manual);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    makeFiles(QDir(root.path()), files + QStringList {programDir + "/latasrgb"});
    const QString expected = manual.isEmpty() ? QString() : root.filePath(manual);
    QCOMPARE(UserManual::find(root.filePath(programDir)), expected);
}

void TestCommandLine::manualFromTheCommandLine_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("printed"); // "@" stands for the manual's path
    const int opens = int(FakeOpener::Answer::Opens);
    QTest::newRow("opened") << true << opens << 0 << "";
    QTest::newRow("no method available")
        << true << int(FakeOpener::Answer::Refuses) << 1
        << "latasrgb: no browser opened the user manual; it is at @\n";
    QTest::newRow("no opener") << true << int(FakeOpener::Answer::Missing) << 1
                               << "latasrgb: no browser opened the user manual; it is at @\n";
    QTest::newRow("not installed")
        << false << opens << 1 << "latasrgb: the user manual is not installed (it belongs in @)\n";
}

// The program itself, installed in a folder of the test's own, with no display to reach: exit
// code 0 only when the system's opener took the manual; else 1 and where the manual is.
void TestCommandLine::manualFromTheCommandLine()
{
    QFETCH(bool, installed);
    QFETCH(int, answer);
    QFETCH(int, exitCode);
    QFETCH(QString, printed);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString manual = root.filePath("usr/share/doc/latasrgb/manual/index.html");
    if (installed)
        makeFiles(QDir(root.path()), {"usr/share/doc/latasrgb/manual/index.html"});
    QVERIFY(QDir(root.path()).mkpath("usr/bin"));
    QVERIFY(QFile::copy(LATAS_PROGRAM, root.filePath("usr/bin/latasrgb")));

    const FakeOpener opener {FakeOpener::Answer(answer)};
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(environment);
    program.start(root.filePath("usr/bin/latasrgb"), {"--manual"});
    QVERIFY2(program.waitForFinished(30000), qPrintable(program.errorString()));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    QString error = QString::fromLocal8Bit(program.readAllStandardError());
    // The opener's own reason may come first.
    error.remove(QRegularExpression("^xdg-open: .*\n"));
    QCOMPARE(error, printed.replace("@", manual));
    const bool asked = installed && FakeOpener::Answer(answer) != FakeOpener::Answer::Missing;
    QCOMPARE(opener.asked(), asked ? QStringList {FakeOpener::given(manual)} : QStringList {});
}

void TestCommandLine::wrongCommandLines_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("problem"); // empty: accepted
    const QString help = " See 'latasrgb --help'.";
    QTest::newRow("nothing") << QStringList {} << "";
    QTest::newRow("a port") << QStringList {"--port", "/dev/ttyACM0"} << "";
    QTest::newRow("Qt's options") << QStringList {"-platform", "offscreen", "-style=fusion",
        "-reverse", "--qwindowtitle", "x"}
                                  << "";
    QTest::newRow("a port without --port")
        << QStringList {"/dev/ttyACM0"}
        << "latasrgb: Unexpected argument '/dev/ttyACM0' (a port is given as --port "
           "/dev/ttyACM0)."
            + help;
    QTest::newRow("one argument too many")
        << QStringList {"--port", "COM3", "COM4"} << "latasrgb: Unexpected argument 'COM4'." + help;
    QTest::newRow("unknown option")
        << QStringList {"--bogus"} << "latasrgb: Unknown option 'bogus'." + help;
    QTest::newRow("--port without its name")
        << QStringList {"--port"} << "latasrgb: Missing value after '--port'." + help;
    QTest::newRow("ports of several channels") << QStringList {"--port", "/dev/ttyACM0", "--port",
        "2=/dev/ttyACM1", "--port=4=COM7"} << "";
    QTest::newRow("channel 5") << QStringList {"--port", "5=/dev/ttyACM1"}
                               << "latasrgb: --port 5=/dev/ttyACM1: channel 5 is not one of 1 to 4."
            + help;
    QTest::newRow("channel 0") << QStringList {"--port", "0=/dev/ttyACM1"}
                               << "latasrgb: --port 0=/dev/ttyACM1: channel 0 is not one of 1 to 4."
            + help;
    QTest::newRow("a channel and no name")
        << QStringList {"--port", "2="} << "latasrgb: --port 2=: no port named." + help;
    QTest::newRow("one port for two channels") << QStringList {"--port", "COM3", "--port",
        "3=COM3"} << "latasrgb: --port: COM3 given for channels 1 and 3." + help;
    QTest::newRow("one device under two names") << QStringList {"--port", "2=COM1", "--port",
        "3=/dev/ttyS0"} << "latasrgb: --port: /dev/ttyS0 given for channels 2 and 3." + help;
}

void TestCommandLine::wrongCommandLines()
{
    QFETCH(QStringList, options);
    QFETCH(QString, problem);
    CommandLine commandLine;
    QCOMPARE(commandLine.problemWith(QStringList {"/usr/bin/latasrgb"} + options), problem);
}

void TestCommandLine::wrongCommandLineEndsWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("printed");
    QTest::newRow("unknown option") << QStringList {"--bogus"} << "Unknown option 'bogus'.";
    QTest::newRow("a port without --port")
        << QStringList {"/dev/ttyACM0"} << "Unexpected argument '/dev/ttyACM0'";
    QTest::newRow("a channel out of range")
        << QStringList {"--port", "9=/dev/ttyACM0"} << "channel 9 is not one of 1 to 4.";
    QTest::newRow("one port for two channels") << QStringList {
        "--port", "1=COM3", "--port", "2=COM3"} << "COM3 given for channels 1 and 2.";
}

// The program itself, with no display to reach: one clear line and exit code 2, never the
// platform plugin's abort.
void TestCommandLine::wrongCommandLineEndsWithoutADisplay()
{
    QFETCH(QStringList, options);
    QFETCH(QString, printed);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(environment);
    program.start(LATAS_PROGRAM, options);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(error.startsWith("latasrgb: ") && error.contains(printed) && error.count('\n') == 1,
        qPrintable(error));
}

#ifdef LATAS_BOARD_PROGRAM
void TestCommandLine::boardCommandLineNeedsNoDisplay_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("printed"); // on standard output when 0, else on standard error

    QTest::newRow("--help") << QStringList {"--help"} << 0 << "--restart-on-open";
    QTest::newRow("--version") << QStringList {"--version"} << 0
                               << QStringLiteral("latasrgb-placa " LATAS_VERSION "\n");
    QTest::newRow("unknown option") << QStringList {
        "--bogus"} << 2 << "latasrgb-placa: Unknown option 'bogus'. See 'latasrgb-placa --help'.\n";
    QTest::newRow("--boot-ms alone")
        << QStringList {"--boot-ms", "500"} << 2
        << "latasrgb-placa: --boot-ms is the time of a restart: it needs --restart-on-open. See "
           "'latasrgb-placa --help'.\n";
    QTest::newRow("--boot-ms not a number")
        << QStringList {"--restart-on-open", "--boot-ms", "1s"} << 2
        << "latasrgb-placa: --boot-ms takes a number of milliseconds from 0 to 60000, not '1s'. "
           "See 'latasrgb-placa --help'.\n";
}

// The virtual board's program, with no display to reach: its help, its version and a wrong
// option are printed and end it, never the platform plugin's abort.
void TestCommandLine::boardCommandLineNeedsNoDisplay()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, printed);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(environment);
    program.start(LATAS_BOARD_PROGRAM, options);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    if (exitCode == 0) {
        QVERIFY2(output.contains(printed), qPrintable(output));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    } else {
        QCOMPARE(error, printed);
    }
}
#endif

QTEST_MAIN(TestCommandLine)
#include "tst_command_line.moc"
