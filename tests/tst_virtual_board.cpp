// The virtual board driven by the real main window: the window writes to the board's own
// pseudo-terminal, the board runs the firmware's controller on the same virtual clock, and its
// window shows the result. Also the line between them and the can picture.
#include "announced_ports.h"
#include "board_command_line.h"
#include "board_pty.h"
#include "board_window.h"
#include "can_view.h"
#include "com_port.h"
#include "fake_system.h"
#include "modal_boxes.h"
#include "port_dialog.h"
#include "presets.h"
#include "program_port.h"
#include "runtime_folder_scope.h"
#include "serial_device_posix.h"
#include "virtual_board.h"
#include "virtual_scheduler.h"
#include "window_controls.h"

#include "main_window.h"
#include "rgb_printing.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(UartFormat)

namespace {

// What a program does on the board's port at a time after the board's start: program 0 or 1
// opens it (and writes the bytes at once, before the board can look), closes it, or writes.
struct PortStep
{
    enum Action { Open, Close, Write };
    int atMs;
    Action action;
    QByteArray bytes = {};
    int program = 0;
};
using PortSteps = QList<PortStep>;

// The main window and the virtual board on one virtual clock, the window's port named after the
// board's pseudo-terminal.
struct BoardRig
{
    BoardRig()
        : window(std::make_unique<MainWindow>(clock, std::make_unique<serial::PosixDevice>()))
        , ui(*window)
    {
        QObject::connect(&pty, &BoardPty::received, &board, &VirtualBoard::receive);
        QObject::connect(&pty, &BoardPty::opened, &board, &VirtualBoard::portOpened);
        QObject::connect(&board, &VirtualBoard::written, &pty, &BoardPty::write);
        window->setPortName(pty.slavePath());
        window->setPortList(
            [this] { return std::vector<serial::PortEntry> {{pty.slavePath().toStdString()}}; });
    }

    // What the window has written reaches the board (its notifier would do it in the loop).
    void deliver() { pty.readAvailable(); }
    void click(Button *button)
    {
        button->click();
        deliver();
    }
    // "Activar", then the tick that unlocks the buttons and sends black.
    void activate()
    {
        ui.activateButton->click();
        clock.advanceBy(100ms);
        deliver();
    }
    // The codes the board took, oldest first.
    QByteArrayList codes() const
    {
        QByteArrayList digits;
        for (const VirtualBoard::ReceivedCode &code : board.recentCodes())
            digits.append(commandDigits(code.command));
        return digits;
    }
    QColor panel() const { return ui.mixPanel->color(); }
    // The board window's parts, by their names.
    CanView *canView() const { return boardWindow.findChild<CanView *>("canView"); }
    QLabel *modeLabel() const { return boardWindow.findChild<QLabel *>("modeLabel"); }
    QLabel *noteLabel() const { return boardWindow.findChild<QLabel *>("noteLabel"); }
    QSlider *soundSlider() const { return boardWindow.findChild<QSlider *>("soundSlider"); }
    QListWidget *codeList() const { return boardWindow.findChild<QListWidget *>("codeList"); }
    static QColor colourOf(Rgb levels) { return QColor(levels.red, levels.green, levels.blue); }

    VirtualScheduler clock;
    BoardPty pty;
    VirtualBoard board {clock, [this] { return clock.now(); }};
    BoardWindow boardWindow {board};
    std::unique_ptr<MainWindow> window;
    WindowControls ui;
};

// Chooses a baud rate and stop bits in the port dialog and presses "OK".
void chooseLine(MainWindow &window, const QString &baudRate, const QString &stopBits)
{
    ModalBoxes boxes([&](QWidget &modal) {
        if (auto *dialog = qobject_cast<PortDialog *>(&modal)) {
            PortDialogControls(*dialog).baudRateBox->setCurrentText(baudRate);
            PortDialogControls(*dialog).stopBitsBox->setCurrentText(stopBits);
            dialog->accept();
        } else {
            ModalBoxes::closeNormally(modal);
        }
    });
    WindowControls(window).selectPortButton->click();
    QCOMPARE(boxes.records().size(), 1); // the dialog, and no error box
}

int brightest(Rgb colour)
{
    return std::max({colour.red, colour.green, colour.blue});
}

} // namespace

class TestVirtualBoard : public QObject
{
    Q_OBJECT

private slots:
    void restartsWhenItsPortOpens_data();
    void restartsWhenItsPortOpens();
    void windowWaitsForTheBoardToStart_data();
    void windowWaitsForTheBoardToStart();
    void changeOfPortWaitsForTheNewBoard();
    void commandLineOfTheRestart_data();
    void commandLineOfTheRestart();
    void levelsFollowTheWindow();
    void everyPresetOfTheTableReachesTheBoard();
    void everyCodeHasItsName();
    void windowTitleNamesItsPort();
    void sequenceRunsOnTheBoardsClock();
    void audioRhythmFollowsTheSoundSlider();
    void wrongLineGivesNoiseAndANote_data();
    void wrongLineGivesNoiseAndANote();
    void partialCodeWaitsForTheBoardsSilenceRule_data();
    void partialCodeWaitsForTheBoardsSilenceRule();
    void boardUartReadsThePcsBits_data();
    void boardUartReadsThePcsBits();
    void canShowsTheLightOfEachChannel_data();
    void canShowsTheLightOfEachChannel();
    void lightOnScreenFollowsTheBrightnessCurve_data();
    void lightOnScreenFollowsTheBrightnessCurve();
};

void TestVirtualBoard::restartsWhenItsPortOpens_data()
{
    QTest::addColumn<bool>("restartOnOpen");
    QTest::addColumn<int>("bootMs");
    QTest::addColumn<PortSteps>("steps");
    QTest::addColumn<int>("endMs");
    QTest::addColumn<QByteArrayList>("codes"); // read by the board, in order
    QTest::addColumn<QList<int>>("greetings"); // when program 0 heard each greeting
    QTest::addColumn<Rgb>("levels"); // at the end
    QTest::addColumn<bool>("booting"); // at the end

    using S = PortStep;
    QTest::newRow("lost in the boot, read after the greeting")
        << true << 1000
        << PortSteps {{0, S::Open, "\n\n\n700"}, {500, S::Write, "750"}, {999, S::Write, "800"},
               {1000, S::Write, "850"}, {1500, S::Write, "900"}}
        << 1600 << QByteArrayList {"850", "900"} << QList<int> {1000} << Rgb {255, 255, 255}
        << false;
    QTest::newRow("the boot time given")
        << true << 250 << PortSteps {{0, S::Open}, {249, S::Write, "700"}, {250, S::Write, "750"}}
        << 300 << QByteArrayList {"750"} << QList<int> {250} << Rgb {255, 0, 0} << false;
    QTest::newRow("no boot time: the greeting at the opening")
        << true << 0 << PortSteps {{0, S::Open}, {0, S::Write, "750"}} << 10
        << QByteArrayList {"750"} << QList<int> {0} << Rgb {255, 0, 0} << false;
    QTest::newRow("the next opening restarts it, dark")
        << true << 1000
        << PortSteps {{0, S::Open}, {1000, S::Write, "750"}, {1100, S::Close},
               {1200, S::Open, "850"}}
        << 2000 << QByteArrayList {"750"} << QList<int> {1000} << Rgb {0, 0, 0} << true;
    QTest::newRow("each opening restarts it")
        << true << 1000
        << PortSteps {{0, S::Open}, {1000, S::Write, "750"}, {1100, S::Close}, {1200, S::Open},
               {2200, S::Write, "850"}}
        << 2300 << QByteArrayList {"750", "850"} << QList<int> {1000, 2200} << Rgb {0, 0, 255}
        << false;
    QTest::newRow("an opening in the boot starts it again")
        << true << 1000
        << PortSteps {{0, S::Open}, {500, S::Close}, {600, S::Open}, {1500, S::Write, "750"},
               {1600, S::Write, "800"}}
        << 1700 << QByteArrayList {"800"} << QList<int> {1600} << Rgb {0, 255, 0} << false;
    QTest::newRow("another program opening the open port restarts nothing")
        << true << 1000
        << PortSteps {{0, S::Open}, {1000, S::Write, "750"}, {1100, S::Open, {}, 1},
               {1200, S::Write, "850", 1}}
        << 1300 << QByteArrayList {"750", "850"} << QList<int> {1000} << Rgb {0, 0, 255} << false;
    QTest::newRow("the probe after the boot")
        << true << 1000 << PortSteps {{0, S::Open}, {1500, S::Write, "\n\n\n"}} << 1600
        << QByteArrayList {} << QList<int> {1000, 1500} << Rgb {0, 0, 0} << false;
    QTest::newRow("a board that does not restart: all arrives, the probe is answered")
        << false << 1000
        << PortSteps {{0, S::Open, "\n\n\n700"}, {10, S::Write, "750"}, {20, S::Close},
               {30, S::Open, "850"}}
        << 100 << QByteArrayList {"700", "750", "850"} << QList<int> {0} << Rgb {0, 0, 255}
        << false;
}

// Programs open the board's port and write, on the board's own clock: what the board reads,
// when its greetings reach the program, and the light. Nothing written before an opening
// reaches the program that opens (the board's start greeting included).
void TestVirtualBoard::restartsWhenItsPortOpens()
{
    QFETCH(bool, restartOnOpen);
    QFETCH(int, bootMs);
    QFETCH(PortSteps, steps);
    QFETCH(int, endMs);
    QFETCH(QByteArrayList, codes);
    QFETCH(QList<int>, greetings);
    QFETCH(Rgb, levels);
    QFETCH(bool, booting);

    VirtualScheduler clock;
    BoardPty pty;
    QCOMPARE(pty.watchError(), 0);
    VirtualBoard board(clock, [&clock] { return clock.now(); });
    BoardWindow window(board);
    QObject::connect(&pty, &BoardPty::received, &board, &VirtualBoard::receive);
    QObject::connect(&pty, &BoardPty::opened, &board, &VirtualBoard::portOpened);
    QObject::connect(&board, &VirtualBoard::written, &pty, &BoardPty::write);
    board.setRestartOnOpen(restartOnOpen, std::chrono::milliseconds(bootMs));
    board.start();

    const QByteArray greeting(kBoardGreeting);
    std::unique_ptr<ProgramPort> programs[2];
    QByteArray heard;
    QList<int> heardAt;
    const auto listen = [&] {
        if (programs[0])
            heard += programs[0]->readAll();
        while (heard.startsWith(greeting)) {
            heardAt.append(static_cast<int>(clock.now().count()));
            heard.remove(0, greeting.size());
        }
    };
    // Millisecond by millisecond, so that a greeting is heard when it comes.
    const auto runTo = [&](int ms) {
        while (clock.now().count() < ms) {
            clock.advanceBy(1ms);
            listen();
        }
    };
    for (const PortStep &step : steps) {
        runTo(step.atMs);
        std::unique_ptr<ProgramPort> &program = programs[step.program];
        switch (step.action) {
        case PortStep::Open:
            program = std::make_unique<ProgramPort>(pty.slavePath());
            QVERIFY(program->isOpen());
            QVERIFY(program->write(step.bytes));
            break;
        case PortStep::Close:
            program.reset();
            break;
        case PortStep::Write:
            QVERIFY(program->write(step.bytes));
            break;
        }
        pty.readAvailable(); // as the board's notifiers would
        listen();
    }
    runTo(endMs);

    QByteArrayList read;
    for (const VirtualBoard::ReceivedCode &code : board.recentCodes())
        read.append(commandDigits(code.command));
    QCOMPARE(read, codes);
    QCOMPARE(heardAt, greetings);
    QVERIFY2(heard.isEmpty(), heard.toHex(' ').constData());
    QCOMPARE(board.output(), levels);
    QCOMPARE(board.booting(), booting);
    QCOMPARE(window.findChild<QLabel *>("modeLabel")->text(),
        booting ? QString("Reiniciando…") : QString("Niveles"));
}

void TestVirtualBoard::windowWaitsForTheBoardToStart_data()
{
    // The board behind the window's port: announced as restarting, or behind a USB board's name
    // (which may restart, or not); the boot time; when the user clicks a preset after "Activar"
    // at 0 (red, green, blue in turn); when the board took each code, by its clock; and when the
    // port waited for it.
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("restarts");
    QTest::addColumn<int>("bootMs");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QStringList>("waited");

    const int uno = static_cast<int>(VirtualBoard::kUnoBootTime.count());
    const QByteArrayList cycle {"750", "800", "850"};
    QList<int> clicking;
    QStringList tookEvery {"1440 700"};
    for (int ms = 150; ms <= 1400; ms += 50) {
        tookEvery.append("1440 " + cycle[clicking.size() % 3]);
        clicking.append(ms);
    }
    QTest::newRow("\"Activar\", then a preset at once")
        << "announced" << true << uno << QList<int> {100} << QStringList {"1440 700", "1440 750"}
        << QStringList {"0 true", "1440 false"};
    QTest::newRow("a user clicking through the wait")
        << "announced" << true << uno << clicking << tookEvery
        << QStringList {"0 true", "1440 false"};
    QTest::newRow("a short boot") << "announced" << true << 200 << QList<int> {100, 300}
                                  << QStringList {"200 700", "200 750", "300 800"}
                                  << QStringList {"0 true", "200 false"};
    QTest::newRow("behind a USB name, restarting")
        << "usb" << true << uno << QList<int> {100} << QStringList {"1440 700", "1440 750"}
        << QStringList {"0 true", "1440 false"};
    QTest::newRow("behind a USB name, not restarting: the probe answered, no wait")
        << "usb" << false << uno << QList<int> {100} << QStringList {"100 700", "100 750"}
        << QStringList {"0 true", "0 false"};
    QTest::newRow("a boot longer than the bound loses what went at the bound")
        << "announced" << true << 4000 << QList<int> {100, 4100} << QStringList {"4100 800"}
        << QStringList {"0 true", "3000 false"};
    QTest::newRow("a pseudo-terminal as ever: no wait, and a restart loses the codes")
        << "pty" << true << uno << QList<int> {100, 1500} << QStringList {"1500 800"}
        << QStringList {};
}

// The window on a virtual board that restarts when its port opens, on one clock: the buttons
// unlock at 100 ms as ever, and every code reaches the board once it has started, in order, none
// lost, none twice. A board that did not restart answers the probe and costs no wait.
void TestVirtualBoard::windowWaitsForTheBoardToStart()
{
    QFETCH(QString, port);
    QFETCH(bool, restarts);
    QFETCH(int, bootMs);
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, waited);

    QTemporaryDir runtime;
    const RuntimeFolderScope scope(runtime.path());
    BoardRig rig;
    rig.board.setRestartOnOpen(restarts, std::chrono::milliseconds(bootMs));
    const serial::PortAnnouncement announcement(
        serial::announceFolder(), rig.pty.slavePath().toStdString(), restarts);
    FakeSystem system;
    const QString usbName = system.addUsbBoard("ttyACM0", "Arduino (www.arduino.cc)", "Arduino Uno",
        "usb-Arduino_Uno-if00", rig.pty.slavePath());
    rig.window->setPortName(port == "announced" ? QString::fromStdString(announcement.name())
            : port == "usb"                     ? usbName
                                                : rig.pty.slavePath());
    QStringList took;
    QObject::connect(&rig.board, &VirtualBoard::codeReceived,
        [&](std::chrono::milliseconds at, Command command) {
            took.append(QString("%1 %2").arg(at.count()).arg(commandDigits(command)));
        });
    QStringList started;
    QObject::connect(rig.ui.comPort, &ComPort::startingChanged, [&](bool on) {
        started.append(QString("%1 %2").arg(rig.clock.now().count()).arg(on ? "true" : "false"));
    });
    int greetings = 0;
    QObject::connect(&rig.board, &VirtualBoard::written, [&] { ++greetings; });

    const QList<Button *> presets {
        rig.ui.presetRedButton, rig.ui.presetGreenButton, rig.ui.presetBlueButton};
    rig.ui.activateButton->click();
    int clicked = 0;
    for (int ms = 0; ms <= 4200; ++ms) {
        const int greeted = greetings;
        if (ms > 0)
            rig.clock.advanceBy(1ms);
        rig.deliver();
        // A greeting goes through the line, and the port's loop reads it, before time goes on;
        // what the port then sends reaches the board at once too.
        if (greetings != greeted && rig.ui.comPort->isStarting()) {
            QTRY_VERIFY(!rig.ui.comPort->isStarting());
            rig.deliver();
        }
        if (ms == 100)
            QVERIFY(rig.ui.presetRedButton->isEnabled());
        for (; clicked < clicks.size() && clicks[clicked] == ms; ++clicked)
            rig.click(presets[clicked % 3]);
    }
    QCOMPARE(took, taken);
    QCOMPARE(started, waited);
    QVERIFY(!rig.ui.connectionLamp->isBlinking());
}

// A change of port in the dialog to a board that restarts: the codes after it wait for the new
// board's greeting, and none of them goes to the board left.
void TestVirtualBoard::changeOfPortWaitsForTheNewBoard()
{
    QTemporaryDir runtime;
    const RuntimeFolderScope scope(runtime.path());
    BoardRig rig;
    rig.activate();
    BoardPty otherPty;
    VirtualBoard other(rig.clock, [&rig] { return rig.clock.now(); });
    QObject::connect(&otherPty, &BoardPty::received, &other, &VirtualBoard::receive);
    QObject::connect(&otherPty, &BoardPty::opened, &other, &VirtualBoard::portOpened);
    QObject::connect(&other, &VirtualBoard::written, &otherPty, &BoardPty::write);
    other.setRestartOnOpen(true, VirtualBoard::kUnoBootTime);
    const serial::PortAnnouncement announcement(
        serial::announceFolder(), otherPty.slavePath().toStdString(), true);
    const QString otherName = QString::fromStdString(announcement.name());
    rig.window->setPortList([&] {
        return std::vector<serial::PortEntry> {
            {rig.pty.slavePath().toStdString()}, {otherName.toStdString()}};
    });
    QByteArrayList took;
    QObject::connect(&other, &VirtualBoard::codeReceived,
        [&](std::chrono::milliseconds, Command command) { took.append(commandDigits(command)); });

    ModalBoxes boxes([&](QWidget &modal) {
        if (auto *dialog = qobject_cast<PortDialog *>(&modal)) {
            QComboBox *ports = PortDialogControls(*dialog).portBox;
            ports->setCurrentIndex(ports->findData(otherName));
            dialog->accept();
        } else {
            ModalBoxes::closeNormally(modal);
        }
    });
    rig.ui.selectPortButton->click();
    QCOMPARE(boxes.records().size(), 1); // the dialog, and no error box
    QVERIFY(rig.ui.comPort->isStarting());
    QVERIFY(rig.ui.connectionLamp->isBlinking());
    otherPty.readAvailable(); // the board sees the opening: it restarts
    const QByteArrayList before = rig.codes();
    rig.click(rig.ui.presetGreenButton);
    rig.click(rig.ui.presetBlueButton);
    for (int ms = 0; ms < 1440; ++ms) {
        rig.clock.advanceBy(1ms);
        otherPty.readAvailable();
    }
    QVERIFY(!other.booting());
    QTRY_VERIFY(!rig.ui.comPort->isStarting());
    otherPty.readAvailable();
    QCOMPARE(took, (QByteArrayList {"800", "850"}));
    QCOMPARE(rig.codes(), before);
    QVERIFY(!rig.ui.connectionLamp->isBlinking());
}

void TestVirtualBoard::commandLineOfTheRestart_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("problem"); // empty: accepted
    QTest::addColumn<bool>("restart");
    QTest::addColumn<int>("bootMs");

    const int uno = static_cast<int>(VirtualBoard::kUnoBootTime.count());
    QTest::newRow("nothing") << QStringList {} << "" << false << uno;
    QTest::newRow("restart, an Uno's boot")
        << QStringList {"--restart-on-open"} << "" << true << uno;
    QTest::newRow("no boot time") << QStringList {"--restart-on-open", "--boot-ms", "0"} << ""
                                  << true << 0;
    QTest::newRow("a minute") << QStringList {"--restart-on-open", "--boot-ms=60000"} << "" << true
                              << 60000;
    QTest::newRow("Qt's options") << QStringList {"-platform", "offscreen", "-reverse"} << ""
                                  << false << uno;
    QTest::newRow("more than a minute")
        << QStringList {"--restart-on-open", "--boot-ms", "60001"}
        << "--boot-ms takes a number of milliseconds from 0 to 60000, not '60001'." << true << 0;
    QTest::newRow("negative") << QStringList {"--restart-on-open", "--boot-ms", "-5"}
                              << "--boot-ms takes a number of milliseconds from 0 to 60000, "
                                 "not '-5'."
                              << true << 0;
    QTest::newRow("without a restart")
        << QStringList {"--boot-ms", "500"}
        << "--boot-ms is the time of a restart: it needs --restart-on-open." << false << 0;
    QTest::newRow("an argument") << QStringList {"/dev/pts/3"}
                                 << "Unexpected argument '/dev/pts/3'." << false << 0;
}

void TestVirtualBoard::commandLineOfTheRestart()
{
    QFETCH(QStringList, options);
    QFETCH(QString, problem);
    QFETCH(bool, restart);
    QFETCH(int, bootMs);

    BoardCommandLine commandLine;
    const QStringList arguments = QStringList {"/usr/bin/latasrgb-placa"} + options;
    const QString found = commandLine.problemWith(arguments);
    if (!problem.isEmpty()) {
        QCOMPARE(found, "latasrgb-placa: " + problem + " See 'latasrgb-placa --help'.");
        return;
    }
    QCOMPARE(found, QString());
    QVERIFY(!commandLine.asksForTextOnly(arguments));
    QCOMPARE(commandLine.restartOnOpen(), restart);
    QCOMPARE(commandLine.bootTime(), std::chrono::milliseconds(bootMs));
}

// Each row of the presets' table, from its button in the window: the board takes the row's code,
// shows the row's levels and lists the code under the row's name.
void TestVirtualBoard::everyPresetOfTheTableReachesTheBoard()
{
    BoardRig rig;
    rig.activate();
    for (const Preset &preset : kPresets) {
        rig.click(rig.ui.sequence1Button); // from a running sequence
        QCOMPARE(rig.board.mode(), LightShow::Mode::ColourWheel);
        Button *button = nullptr;
        for (Button *candidate : rig.window->findChildren<Button *>()) {
            if (candidate->accessibleName() == QString::fromUtf8(preset.name))
                button = candidate;
        }
        QVERIFY2(button, preset.name);
        rig.click(button);
        const Rgb levels {preset.red, preset.green, preset.blue};
        QVERIFY2(rig.board.output() == levels,
            qPrintable(
                QString("%1: board %2").arg(preset.oscName, colourText(rig.board.output()))));
        QCOMPARE(rig.board.mode(), LightShow::Mode::Levels);
        QCOMPARE(rig.canView()->output(), levels);
        QCOMPARE(rig.codes().last(), QByteArray(commandDigits(preset.command)));
        QVERIFY2(rig.codeList()->item(0)->text().endsWith(QString("%1   %2").arg(
                     commandDigits(preset.command), QString::fromUtf8(preset.name).toLower())),
            qPrintable(rig.codeList()->item(0)->text()));
    }
}

// The board's list names every code it can take; the presets as their table does.
void TestVirtualBoard::everyCodeHasItsName()
{
    QStringList names;
    for (const CommandCode &code : kCommandCodes) {
        const QString name = commandName(code.command);
        QVERIFY2(!name.isEmpty(), code.digits);
        QVERIFY2(!names.contains(name), qPrintable(name));
        names.append(name);
        if (const Preset *preset = findPreset(code.command))
            QCOMPARE(name, QString::fromUtf8(preset->name).toLower());
    }
}

// Two boards are told apart on the task bar by the pseudo-terminal each holds.
void TestVirtualBoard::windowTitleNamesItsPort()
{
    BoardRig rig;
    rig.boardWindow.setPort("/run/user/1000/latasrgb/placa-42", "/dev/pts/7", QString());
    QCOMPARE(rig.boardWindow.windowTitle(), QString("Placa virtual LatasRGB (/dev/pts/7)"));
}

// "Activar", presets, steps and "Resetear": the board's levels are the window's values, as the
// firmware keeps them, and its window shows them with each code and its time.
void TestVirtualBoard::levelsFollowTheWindow()
{
    BoardRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    QCOMPARE(rig.codes(), QByteArrayList {"700"});
    QCOMPARE(rig.board.output(), (Rgb {0, 0, 0}));
    QCOMPARE(rig.codeList()->item(0)->text(), QString("100 700   negro"));

    const struct
    {
        const char *name;
        QList<Button *> clicks;
        Rgb levels;
    } runs[] = {
        {"red preset", {ui.presetRedButton}, {255, 0, 0}},
        {"red down three times", {ui.redDownButton, ui.redDownButton, ui.redDownButton},
            {240, 0, 0}},
        {"green and blue up", {ui.greenUpButton, ui.greenUpButton, ui.blueUpButton}, {240, 10, 5}},
        {"red up stops at 250 after a step down",
            {ui.presetWhiteButton, ui.redDownButton, ui.redUpButton, ui.redUpButton},
            {250, 255, 255}},
        {"aqua, then green down", {ui.presetAquaButton, ui.greenDownButton}, {0, 250, 255}},
        {"blue down at 0 stays", {ui.presetGreenButton, ui.blueDownButton}, {0, 255, 0}},
        {"fuchsia", {ui.presetFuchsiaButton}, {255, 0, 255}},
        {"yellow", {ui.presetYellowButton}, {255, 255, 0}},
        {"Resetear", {ui.resetButton}, {0, 0, 0}},
    };
    for (const auto &run : runs) {
        for (Button *button : run.clicks)
            rig.click(button);
        QVERIFY2(rig.board.output() == run.levels,
            qPrintable(QString("%1: board %2").arg(run.name, colourText(rig.board.output()))));
        QCOMPARE(rig.board.mode(), LightShow::Mode::Levels);
        QCOMPARE(rig.canView()->output(), run.levels);
        if (run.clicks.last() != ui.resetButton) // the window's panel keeps its colour on reset
            QCOMPARE(BoardRig::colourOf(rig.board.output()), rig.panel());
    }
    QCOMPARE(rig.codes().last(), QByteArray("999"));
    QCOMPARE(rig.modeLabel()->text(), QString("Niveles"));
    QVERIFY(rig.noteLabel()->isHidden());
}

// "Secuencia1" starts the colour wheel on the board: its levels move once a frame by the board's
// clock, with nothing more sent; a step ends it and the board's frame timer with it.
void TestVirtualBoard::sequenceRunsOnTheBoardsClock()
{
    BoardRig rig;
    const int idleTimers = rig.clock.activeTimers();
    rig.activate();
    rig.click(rig.ui.sequence1Button);
    QCOMPARE(rig.codes().last(), QByteArray("130"));
    QCOMPARE(rig.board.mode(), LightShow::Mode::ColourWheel);
    QCOMPARE(rig.modeLabel()->text(), QString("Secuencia 1"));
    QCOMPARE(rig.board.output(), (Rgb {255, 0, 0}));

    // Frames every 16 ms: at 496 ms green has risen half-way; at 1504 ms red falls.
    rig.clock.advanceBy(16ms);
    const Rgb firstFrame = rig.board.output();
    QVERIFY(firstFrame != (Rgb {255, 0, 0}));
    rig.clock.advanceBy(480ms);
    QCOMPARE(rig.board.output(), (Rgb {255, 126, 0}));
    rig.clock.advanceBy(1008ms);
    QCOMPARE(rig.board.output(), (Rgb {127, 255, 0}));
    QCOMPARE(rig.canView()->output(), rig.board.output());

    rig.click(rig.ui.redUpButton);
    QCOMPARE(rig.board.mode(), LightShow::Mode::Levels);
    QCOMPARE(rig.board.output(), (Rgb {5, 0, 0}));
    QCOMPARE(rig.clock.activeTimers(), idleTimers);
}

// "Audio Ritmo" with the slider as the microphone: louder is brighter, quieter dimmer, silence
// dark; the first sound out of silence is a beat, which steps the colour to green.
void TestVirtualBoard::audioRhythmFollowsTheSoundSlider()
{
    BoardRig rig;
    rig.activate();
    rig.click(rig.ui.audioRhythmButton);
    QCOMPARE(rig.board.mode(), LightShow::Mode::AudioRhythm);
    QCOMPARE(rig.modeLabel()->text(), QString("Audio Ritmo"));
    rig.clock.advanceBy(500ms);
    QCOMPARE(rig.board.output(), (Rgb {0, 0, 0}));

    QSlider *slider = rig.soundSlider();
    slider->setValue(60);
    rig.clock.advanceBy(200ms);
    const Rgb loud = rig.board.output();
    QVERIFY2(loud.red == 0 && loud.blue == 0 && loud.green > 200, colourText(loud).constData());

    slider->setValue(20);
    rig.clock.advanceBy(300ms);
    const Rgb quiet = rig.board.output();
    QVERIFY2(brightest(quiet) > 0 && brightest(quiet) < brightest(loud) / 2,
        colourText(quiet).constData());

    slider->setValue(0);
    rig.clock.advanceBy(1s);
    QCOMPARE(rig.board.output(), (Rgb {0, 0, 0}));
    QCOMPARE(rig.canView()->output(), (Rgb {0, 0, 0}));
}

void TestVirtualBoard::wrongLineGivesNoiseAndANote_data()
{
    QTest::addColumn<QString>("baudRate");
    QTest::addColumn<QString>("stopBits");
    QTest::addColumn<QString>("note");

    QTest::newRow("115200 baud") << "115200"
                                 << "1"
                                 << "El PC envía a 115200 baudios; la placa espera 9600";
    QTest::newRow("4800 baud") << "4800"
                               << "1"
                               << "El PC envía a 4800 baudios; la placa espera 9600";
    QTest::newRow("two stop bits read as idle line") << "9600"
                                                     << "2"
                                                     << "";
}

// A line chosen in the dialog that the board cannot read: its window says why, and the red
// preset and the sequence button reach it as noise that sets nothing. "Activar" puts the line
// back to 9600 8N1 and the board reads the window again. A second stop bit does no harm.
void TestVirtualBoard::wrongLineGivesNoiseAndANote()
{
    QFETCH(QString, baudRate);
    QFETCH(QString, stopBits);
    QFETCH(QString, note);

    BoardRig rig;
    rig.activate();
    chooseLine(*rig.window, baudRate, stopBits);
    rig.click(rig.ui.presetRedButton);
    rig.click(rig.ui.sequence1Button);
    QCOMPARE(rig.board.lineNote(), note);
    QCOMPARE(rig.noteLabel()->text(), note);
    QCOMPARE(rig.noteLabel()->isHidden(), note.isEmpty());
    if (note.isEmpty()) {
        QCOMPARE(rig.codes(), (QByteArrayList {"700", "750", "130"}));
        return;
    }
    QCOMPARE(rig.codes(), QByteArrayList {"700"});
    QCOMPARE(rig.board.output(), (Rgb {0, 0, 0}));
    QCOMPARE(rig.board.mode(), LightShow::Mode::Levels);

    rig.activate();
    rig.click(rig.ui.presetRedButton);
    QCOMPARE(rig.codes(), (QByteArrayList {"700", "700", "750"}));
    QCOMPARE(rig.board.output(), (Rgb {255, 0, 0}));
    QVERIFY(rig.noteLabel()->isHidden());
}

void TestVirtualBoard::partialCodeWaitsForTheBoardsSilenceRule_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QByteArrayList>("codes");

    QTest::newRow("49 ms: one code") << 49 << QByteArrayList {"750"};
    QTest::newRow("50 ms: the partial code is dropped") << 50 << QByteArrayList {};
    QTest::newRow("a minute: dropped") << 60000 << QByteArrayList {};
}

// A code split over two reads, as a slow line delivers it, on the board's millisecond clock.
void TestVirtualBoard::partialCodeWaitsForTheBoardsSilenceRule()
{
    QFETCH(int, gapMs);
    QFETCH(QByteArrayList, codes);

    VirtualScheduler clock;
    VirtualBoard board(clock, [&clock] { return clock.now(); });
    clock.advanceBy(70s); // past a wrap of the board's 16-bit clock
    board.receive("75", kBoardFormat);
    clock.advanceBy(std::chrono::milliseconds(gapMs));
    board.receive("0", kBoardFormat);
    QByteArrayList read;
    for (const VirtualBoard::ReceivedCode &code : board.recentCodes())
        read.append(commandDigits(code.command));
    QCOMPARE(read, codes);
}

void TestVirtualBoard::boardUartReadsThePcsBits_data()
{
    QTest::addColumn<UartFormat>("format");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("codes");

    QByteArray all;
    for (const CommandCode &code : kCommandCodes)
        all += code.digits;
    QTest::newRow("9600 8N1: every code") << UartFormat {} << all << all;
    QTest::newRow("9600 8N2: the second stop bit is idle line")
        << UartFormat {9600, 8, NoParity, 2} << all << all;
    QTest::newRow("9615 8N1: within the UART's tolerance")
        << UartFormat {9615, 8, NoParity, 1} << all << all;
    // Even parity lands in the board's stop bit: digits with an odd number of ones carry a 1
    // there and pass, the others are framing errors.
    QTest::newRow("9600 8E1: 111 passes, 750 breaks")
        << UartFormat {9600, 8, EvenParity, 1} << QByteArray("111750") << QByteArray("111");
    QTest::newRow("9600 7N1") << UartFormat {9600, 7, NoParity, 1} << all << QByteArray();
    QTest::newRow("115200 8N1") << UartFormat {115200, 8, NoParity, 1} << all << QByteArray();
    QTest::newRow("4800 8N1") << UartFormat {4800, 8, NoParity, 1} << all << QByteArray();
    QTest::newRow("19200 8N1") << UartFormat {19200, 8, NoParity, 1} << all << QByteArray();
}

// What the board's 9600 8N1 UART makes of the PC's bits, read through the firmware's code reader.
void TestVirtualBoard::boardUartReadsThePcsBits()
{
    QFETCH(UartFormat, format);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, codes);

    LedController controller;
    QByteArray read;
    const QByteArray received = receiveAtBoard(sent, format);
    for (const char byte : received) {
        Command command;
        if (controller.receive(static_cast<uint8_t>(byte), 0, command)
            == CodeReader::Result::Code) {
            read += commandDigits(command);
        }
    }
    QCOMPARE(read, codes);
    if (format == kBoardFormat)
        QCOMPARE(received, sent);
    else if (codes.isEmpty())
        QVERIFY(!received.isEmpty()); // noise, not silence
}

void TestVirtualBoard::canShowsTheLightOfEachChannel_data()
{
    QTest::addColumn<Rgb>("output");
    QTest::addColumn<QList<bool>>("lit"); // red, green, blue LEDs

    QTest::newRow("black") << Rgb {0, 0, 0} << QList<bool> {false, false, false};
    QTest::newRow("red") << Rgb {255, 0, 0} << QList<bool> {true, false, false};
    QTest::newRow("green") << Rgb {0, 255, 0} << QList<bool> {false, true, false};
    QTest::newRow("blue") << Rgb {0, 0, 255} << QList<bool> {false, false, true};
    QTest::newRow("half aqua") << Rgb {0, 128, 128} << QList<bool> {false, true, true};
}

// The picture against its dark self: only the LEDs of the channels that give light grow
// brighter, each in its own colour.
void TestVirtualBoard::canShowsTheLightOfEachChannel()
{
    QFETCH(Rgb, output);
    QFETCH(QList<bool>, lit);

    CanView view;
    view.resize(388, 360);
    const QImage dark = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    view.setOutput(output);
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), dark.size());

    // Pixels where one channel grew clearly more than the other two: the LEDs of that colour.
    int grown[3] = {};
    for (int y = 0; y < shown.height(); ++y) {
        const auto *before = reinterpret_cast<const QRgb *>(dark.constScanLine(y));
        const auto *after = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            const int rise[3] = {qRed(after[x]) - qRed(before[x]),
                qGreen(after[x]) - qGreen(before[x]), qBlue(after[x]) - qBlue(before[x])};
            for (int c = 0; c < 3; ++c) {
                if (rise[c] > 40 && rise[c] > rise[(c + 1) % 3] + 30
                    && rise[c] > rise[(c + 2) % 3] + 30)
                    ++grown[c];
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        QVERIFY2(lit[c] ? grown[c] > 100 : grown[c] == 0,
            qPrintable(QString("channel %1: %2 pixels").arg(c).arg(grown[c])));
    }
}

void TestVirtualBoard::lightOnScreenFollowsTheBrightnessCurve_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("onScreen");

    // Lightness steps look equal, and the screen's own curve is close to lightness: half the
    // level is a fifth of the light, which the screen shows a little under half way.
    QTest::newRow("off") << 0 << 0;
    QTest::newRow("lowest") << 1 << 1;
    QTest::newRow("a quarter") << 64 << 60;
    QTest::newRow("half") << 128 << 119;
    QTest::newRow("full") << 255 << 255;
}

void TestVirtualBoard::lightOnScreenFollowsTheBrightnessCurve()
{
    QFETCH(int, level);
    QFETCH(int, onScreen);

    const auto value = static_cast<uint8_t>(level);
    QCOMPARE(screenValue(lightOfLevel(value)), onScreen);
    QCOMPARE(colourAsSeen(Rgb {value, 0, value}), QColor(onScreen, 0, onScreen));
}

QTEST_MAIN(TestVirtualBoard)

#include "tst_virtual_board.moc"
