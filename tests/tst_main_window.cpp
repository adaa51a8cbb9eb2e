// The window as a user meets it: its start state, activation of the link on a pseudo-terminal,
// the presets and "Resetear" on the line, the failures of the port, the notices and the menu.
#include "application.h"
#include "browser_opening.h"
#include "com_port_error.h"
#include "error_box.h"
#include "fake_opener.h"
#include "fake_system.h"
#include "flaky_device.h"
#include "modal_boxes.h"
#include "presets.h"
#include "unprivileged_scope.h"
#include "window_rig.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// findChildren searches every descendant, not just direct children, so buttons placed inside
// nested panels are counted too; the activation test compares this count with 15 + kPresetCount.
QList<Button *> buttonsOf(MainWindow &window)
{
    return window.findChildren<Button *>();
}

// Returns the object names of the enabled buttons, sorted so that a comparison with an expected
// list does not depend on the order in which the window created its children.
QStringList enabledButtons(MainWindow &window)
{
    QStringList names;
    for (Button *button : buttonsOf(window)) {
        if (button->isEnabled())
            names.append(button->objectName());
    }
    names.sort();
    return names;
}

// Takes the list by value and sorts that copy, so a braced literal of names can be compared
// directly with the output of enabledButtons.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// True when no one holds the port any more (the program locks it while open).
bool released(const QString &path)
{
    // O_NOCTTY keeps the probing test from taking the pseudo-terminal as its controlling terminal,
    // and O_NONBLOCK keeps the open from waiting on modem lines; a failed open counts as not
    // released.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // With LOCK_NB, flock fails at once if any other open description still holds a lock on the
    // port, so success means the window has let go of it.
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Closing the probe's descriptor drops the lock it took, so checking a port leaves it free for
    // later checks.
    if (fd >= 0)
        ::close(fd);
    return free;
}

// The error box's second line for a port the user may not open.
void checkDialoutHint(const QString &informativeText)
{
    // Both parts of the hint must appear: the group command and the advice to log in again. The
    // full text is passed as the failure message so a mismatch shows what the box said.
    QVERIFY2(informativeText.contains("sudo usermod -aG dialout $USER")
            && informativeText.contains("vuelva a iniciar sesión"),
        qPrintable(informativeText));
}

} // namespace

// Qt Test runs these private slots in declaration order. Each *_data slot supplies rows to the
// slot of the same name without the suffix, and QFETCH reads a row's columns. Most cases build
// their own WindowRig, so no state carries over between them.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startState();
    void focusStartsInTheRedEditAndTabSkipsWhatCannotTakeIt();
    void menuAccessKeys();
    void keysOnAFocusedButton_data();
    void keysOnAFocusedButton();
    void altKeysInALevelBox_data();
    void altKeysInALevelBox();
    void activationOpensThePortAndUnlocksAfterOneTick();
    void activationTwiceGivesOneTickThenAnother();
    void activationOnABoardThatRestarts();
    void presets_data();
    void presets();
    void everyPresetOfTheTable_data();
    void everyPresetOfTheTable();
    void codesFollowEachOtherWithNothingBetween();
    void activatingAMissingPortFails();
    void activationFailuresAndTheDialoutHint_data();
    void activationFailuresAndTheDialoutHint();
    void activatingAPortTheUserMayNotOpenHintsAtTheDialoutGroup();
    void sendingBeforeActivationShowsThePresetThenFails();
    void unpluggedBoardFailsEverySendWithTheLampLit();
    void failingActivationTickRepeatsUnderOneBox();
    void boardBackWhileTheBoxIsOpenGetsItsBlackOnRealTimers();
    void notices_data();
    void notices();
    void manualOpensInTheBrowser_data();
    void manualOpensInTheBrowser();
    void escAndEnterCloseANotice();
    void creditLabelTogglesTheLetterBoxes();
    void salirEndsTheProgramAndReleasesThePort();
    void terminationSignalEndsTheProgramAsSalirDoes_data();
    void terminationSignalEndsTheProgramAsSalirDoes();
};

void TestMainWindow::startState()
{
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    // The client area has a fixed size; the credit-label test checks it again after the letter
    // boxes are shown.
    QCOMPARE(ui.clientArea->size(), QSize(964, 509));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(window.minimumSize(), window.maximumSize()); // not resizable
    QCOMPARE(window.pos(), QPoint(97, 100));
    QCOMPARE(ui.creditLabel->geometry(), QRect(872, 496, 92, 13));
    // Before activation only these eleven buttons take clicks. The channel arrows and the other
    // presets stay locked until the unlock tick enables every button.
    QCOMPARE(enabledButtons(window),
        sorted({"selectPortButton", "activateButton", "resetButton", "presetWhiteButton",
            "presetFuchsiaButton", "presetYellowButton", "presetAquaButton", "audioRhythmButton",
            "sequence2Button", "sequence3Button", "sequence4Button"}));
    for (QLineEdit *edit : {ui.redLevelEdit, ui.greenLevelEdit, ui.blueLevelEdit})
        QCOMPARE(edit->text(), QString("0"));
    for (QLineEdit *edit : {ui.redLetterEdit, ui.greenLetterEdit, ui.blueLetterEdit})
        QVERIFY(edit->isHidden());
    QVERIFY(!ui.connectionLamp->isLit());
    QVERIFY(!ui.pcSequenceLamp->isLit());
    QVERIFY(!ui.comPort->isOpen());
    // No timer runs before activation, so an idle window sends nothing to the board.
    for (Timer *timer :
        {ui.unlockTimer, ui.blackStepTimer, ui.redStepTimer, ui.greenStepTimer, ui.blueStepTimer})
        QVERIFY(!timer->isEnabled());
    // The 100 ms unlock interval is the delay the activation tests measure. The 800 ms blue step
    // matches the step the long-run test advances by.
    QCOMPARE(ui.unlockTimer->interval(), 100ms);
    QCOMPARE(ui.blueStepTimer->interval(), 800ms);
    // The grey pictures are the coloured one in greyscale.
    QCOMPARE(ui.channelPicture1->picture().size(), QSize(194, 180));
    // Each grey picture must match, pixel for pixel, the coloured picture converted to Grayscale8,
    // so replacing the coloured picture changes what these three must be.
    for (Picture *grey : {ui.channelPicture2, ui.channelPicture3, ui.channelPicture4})
        QCOMPARE(grey->picture(),
            ui.channelPicture1->picture().convertToFormat(QImage::Format_Grayscale8));
    // The rig points the port at its pseudo-terminal's path.
    QCOMPARE(ui.comPort->portName(), rig.board.path());
    // A window built without the rig names its port "COM1", which shows that the path above comes
    // from the rig, not from a default.
    MainWindow fresh;
    QCOMPARE(WindowControls(fresh).comPort->portName(), QString("COM1"));
}

void TestMainWindow::focusStartsInTheRedEditAndTabSkipsWhatCannotTakeIt()
{
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    // The window must be shown and active before QApplication::focusWidget reports anything
    // useful.
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), ui.redLevelEdit);
    // The result is "07", not "70" or "7": the cursor sits after the existing "0" with nothing
    // selected, so the digit is appended.
    QTest::keyClicks(ui.redLevelEdit, "7");
    QCOMPARE(ui.redLevelEdit->text(), QString("07"));

    QStringList order;
    // Fourteen presses of Tab walk the whole chain of three edits and eleven enabled buttons and
    // wrap back to redLevelEdit. Locked buttons and the hidden letter boxes never take focus.
    for (int i = 0; i < 14; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(order,
        (QStringList {"greenLevelEdit", "blueLevelEdit", "presetWhiteButton", "presetFuchsiaButton",
            "presetYellowButton", "presetAquaButton", "audioRhythmButton", "sequence2Button",
            "sequence3Button", "sequence4Button", "selectPortButton", "activateButton",
            "resetButton", "redLevelEdit"}));
}

void TestMainWindow::menuAccessKeys()
{
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    // The "&" marks each access key, so "A&cerca de..." answers to C rather than to A.
    QCOMPARE(ui.fileMenu->title(), QString("&Archivo"));
    QCOMPARE(ui.actionQuit->text(), QString("&Salir"));
    QCOMPARE(ui.actionManual->text(), QString("&Manual del Usuario"));
    QCOMPARE(ui.actionTheory->text(), QString("&Teoria"));
    QCOMPARE(ui.actionAbout->text(), QString("A&cerca de..."));

    // Alt+T runs "Teoria" at once, from the menu bar.
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // ModalBoxes records only the boxes shown after it is created, so it is set up just before the
    // key that opens one.
    ModalBoxes boxes;
    QTest::keyClick(&window, Qt::Key_T, Qt::AltModifier);
    // QTRY_COMPARE keeps spinning the event loop until the box's text has been recorded or the
    // default timeout ends.
    QTRY_COMPARE(boxes.texts(), QStringList {"Vea Modulo Color en Corvenda 3 y Lodrana"});
}

// Space, Return and keypad Enter press the focused "Resetear", whose code is "999". Ctrl+Enter and
// a plain letter must send nothing.
void TestMainWindow::keysOnAFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << QByteArray("999");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << QByteArray("999");
    // Keypad Enter arrives as Key_Enter with KeypadModifier, a different event from Return, so it
    // gets its own row.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                  << QByteArray("999");
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << QByteArray();
    QTest::newRow("a letter") << int(Qt::Key_X) << int(Qt::NoModifier) << QByteArray();
}

// Enter presses the focused button as Space does.
void TestMainWindow::keysOnAFocusedButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QByteArray, sent);
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    // Activating first lets a key press reach the board, and it consumes the tick's "700" so
    // takeBytes below sees only what the key sent.
    QCOMPARE(rig.activate(), QByteArray("700"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ui.resetButton->setFocus();
    QCOMPARE(QApplication::focusWidget(), ui.resetButton);
    ModalBoxes boxes;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(rig.board.takeBytes(), sent);
    // No box at all also means no send failed along the way.
    QCOMPARE(boxes.records().size(), 0);
}

void TestMainWindow::altKeysInALevelBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    // A plain letter is typed into the level box like any character, after the "0" already there.
    QTest::newRow("x") << int(Qt::Key_X) << int(Qt::NoModifier) << "0x";
    QTest::newRow("Alt+X") << int(Qt::Key_X) << int(Qt::AltModifier) << "0";
    QTest::newRow("Alt+Shift+X") << int(Qt::Key_X) << int(Qt::AltModifier | Qt::ShiftModifier)
                                 << "0";
    QTest::newRow("Alt+5") << int(Qt::Key_5) << int(Qt::AltModifier) << "0";
    // AltGr, as Windows reports it, still types.
    QTest::newRow("Ctrl+Alt+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier | Qt::AltModifier)
                                << "0q";
}

// Alt with a letter that no menu takes types nothing into a level box, so the next step reads
// what the box showed before.
void TestMainWindow::altKeysInALevelBox()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), ui.redLevelEdit);
    // end(false) moves the cursor to the end without selecting, so a typed key lands after "0"
    // instead of replacing it.
    ui.redLevelEdit->end(false);
    QTest::keyClick(ui.redLevelEdit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(ui.redLevelEdit->text(), text);
}

void TestMainWindow::activationOpensThePortAndUnlocksAfterOneTick()
{
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    // The click opens the port at once; the buttons stay locked until the unlock tick fires.
    ui.activateButton->click();

    // The port is set to 9600 baud with 8 data bits, no parity, one stop bit, no RTS/CTS and no
    // XON/XOFF. OPOST is cleared so bytes are written unchanged.
    const termios line = rig.board.settings();
    QCOMPARE(rig.board.baudRate(), 9600);
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));
    QCOMPARE(line.c_oflag & OPOST, tcflag_t(0));
    QVERIFY(ui.connectionLamp->isLit());
    QVERIFY(!ui.redUpButton->isEnabled());

    // At 99 ms nothing has gone out. The "700" appears exactly when the clock reaches 100 ms after
    // the click.
    rig.clock.advanceBy(99ms);
    QCOMPARE(rig.board.takeBytes(), QByteArray());
    // Junk written into an edit before the tick shows that the tick overwrites the levels rather
    // than reading them: all three edits read "0" afterwards.
    ui.greenLevelEdit->setText("junk");
    rig.clock.advanceBy(1ms);
    QCOMPARE(rig.board.takeBytes(), QByteArray("700"));
    // Fifteen fixed buttons plus one button for each row of kPresets.
    QCOMPARE(buttonsOf(window).size(), 15 + kPresetCount); // a button for each preset
    QCOMPARE(enabledButtons(window).size(), buttonsOf(window).size());
    QCOMPARE(ui.mixPanel->color(), QColor(Qt::black));
    for (QLineEdit *edit : {ui.redLevelEdit, ui.greenLevelEdit, ui.blueLevelEdit})
        QCOMPARE(edit->text(), QString("0"));
    // After a tick whose send succeeded, the unlock timer is stopped, so no further "700" follows.
    QVERIFY(!ui.unlockTimer->isEnabled());
}

void TestMainWindow::activationTwiceGivesOneTickThenAnother()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    ui.activateButton->click();
    rig.clock.advanceBy(60ms);
    ui.activateButton->click(); // within the 100 ms: the tick stays where it was
    rig.clock.advanceBy(40ms);
    // One "700" arrives 100 ms after the first click, that is 60 ms plus 40 ms.
    QCOMPARE(rig.board.takeBytes(), QByteArray("700"));
    // A full second later nothing more has been sent, so the second click did not add a tick of
    // its own.
    rig.clock.advanceBy(1000ms);
    QCOMPARE(rig.board.takeBytes(), QByteArray());

    ui.activateButton->click(); // open already: nothing at once, "700" again 100 ms later
    QCOMPARE(rig.board.takeBytes(), QByteArray());
    // Once the earlier tick has fired, a new click starts a fresh 100 ms wait.
    rig.clock.advanceBy(100ms);
    QCOMPARE(rig.board.takeBytes(), QByteArray("700"));
}

// "Activar" on a board that restarts when its port opens (an Uno on USB): the buttons unlock
// after one tick as ever and the window shows each click at once; the connection lamp blinks and
// says that the board is starting while the codes wait for its greeting; then it is steady, and
// every code arrives in order.
void TestMainWindow::activationOnABoardThatRestarts()
{
    WindowRig rig;
    // FakeSystem registers a USB device under the given names, and addUsbBoard returns the name
    // the window is pointed at, which leads to the rig's pseudo-terminal.
    FakeSystem system;
    const WindowControls &ui = rig.ui;
    rig.window->setPortName(system.addUsbBoard("ttyACM0", "Arduino (www.arduino.cc)", "Arduino Uno",
        "usb-Arduino_Uno-if00", rig.board.path()));
    ui.activateButton->click();
    QVERIFY(ui.connectionLamp->isLit());
    // While the board is starting, the lamp is lit and blinking, and its accessible description
    // says so for screen readers.
    QVERIFY(ui.connectionLamp->isBlinking());
    QCOMPARE(ui.connectionLamp->accessibleDescription(), QString("La placa está arrancando"));
    // The buttons unlock after the usual 100 ms even though the board has not greeted yet.
    rig.clock.advanceBy(100ms);
    QVERIFY(ui.presetRedButton->isEnabled());
    ui.presetRedButton->click();
    // The panel turns red on the click itself, before anything of the code has been sent.
    QCOMPARE(ui.mixPanel->color(), QColor(255, 0, 0));
    // So far only the three newline bytes reach the board; neither the tick's "700" nor the red
    // preset's "750" has been written yet.
    QCOMPARE(rig.board.takeBytes(), QByteArray("\n\n\n"));

    // The board's greeting comes 1340 ms later and is read through the event loop, which is why
    // the next check polls with QTRY.
    rig.clock.advanceBy(1340ms);
    rig.board.writeToProgram("LatasRGB\r\n");
    QTRY_VERIFY(!ui.connectionLamp->isBlinking());
    QVERIFY(ui.connectionLamp->isLit());
    QCOMPARE(ui.connectionLamp->accessibleDescription(), QString("Conectado"));
    // The held codes leave in click order once the greeting arrives: first the tick's "700", then
    // the red preset's "750".
    QCOMPARE(rig.board.takeBytes(), QByteArray("700750"));
    ui.presetGreenButton->click();
    // After the greeting a click is sent at once, with nothing held.
    QCOMPARE(rig.board.takeBytes(), QByteArray("800"));
}

void TestMainWindow::presets_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("code");
    // Each row gives the button's object name, the panel's expected colour, the three edit texts
    // and the code the board must receive.
    QTest::newRow("black") << "presetBlackButton" << QColor(0, 0, 0) << QStringList {"0", "0", "0"}
                           << QByteArray("700");
    QTest::newRow("red") << "presetRedButton" << QColor(255, 0, 0) << QStringList {"255", "0", "0"}
                         << QByteArray("750");
    QTest::newRow("lime") << "presetGreenButton" << QColor(0, 255, 0)
                          << QStringList {"0", "255", "0"} << QByteArray("800");
    QTest::newRow("blue") << "presetBlueButton" << QColor(0, 0, 255)
                          << QStringList {"0", "0", "255"} << QByteArray("850");
    QTest::newRow("white") << "presetWhiteButton" << QColor(255, 255, 255)
                           << QStringList {"255", "255", "255"} << QByteArray("900");
    QTest::newRow("fuchsia") << "presetFuchsiaButton" << QColor(255, 0, 255)
                             << QStringList {"255", "0", "255"} << QByteArray("145");
    QTest::newRow("yellow") << "presetYellowButton" << QColor(255, 255, 0)
                            << QStringList {"255", "255", "0"} << QByteArray("150");
    QTest::newRow("aqua") << "presetAquaButton" << QColor(0, 255, 255)
                          << QStringList {"0", "255", "255"} << QByteArray("155");
}

void TestMainWindow::presets()
{
    QFETCH(QString, button);
    QFETCH(QColor, colour);
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, code);
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    QCOMPARE(rig.activate(), QByteArray("700"));

    ui.redLevelEdit->setText("not a number"); // replaced unread
    auto *preset = window.findChild<Button *>(button);
    // Pressing the same preset twice gives the same colour and texts both times.
    for (int press = 0; press < 2; ++press) {
        preset->click();
        QCOMPARE(ui.mixPanel->color(), colour);
        QCOMPARE((QStringList {
                     ui.redLevelEdit->text(), ui.greenLevelEdit->text(), ui.blueLevelEdit->text()}),
            texts);
    }
    // The board receives the code twice in a row, so a repeated preset is sent again rather than
    // skipped.
    QCOMPARE(rig.board.takeBytes(), code + code);
}

void TestMainWindow::everyPresetOfTheTable_data()
{
    QTest::addColumn<int>("row");
    // There is one row per table entry, named by its oscName, so a new preset in kPresets is
    // tested here without any further change.
    for (int row = 0; row < kPresetCount; ++row)
        QTest::newRow(kPresets[row].oscName) << row;
}

// Each row of the presets' table has one button, which a screen reader calls by the row's name;
// a click paints the panel with the row's levels and names it so, writes the levels and sends
// the row's code to the board.
void TestMainWindow::everyPresetOfTheTable()
{
    QFETCH(int, row);
    const Preset &preset = kPresets[row];
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    QCOMPARE(rig.activate(), QByteArray("700"));
    // "111" leaves levels that no preset has, so the preset's effect on the panel and the edits is
    // actually visible.
    ui.redUpButton->click(); // levels that no preset has
    QCOMPARE(rig.board.takeBytes(), QByteArray("111"));

    QList<Button *> named;
    for (Button *button : buttonsOf(window)) {
        if (button->accessibleName() == QString::fromUtf8(preset.name))
            named.append(button);
    }
    // Exactly one button must carry the row's name; a duplicate or a missing name fails here.
    QCOMPARE(named.size(), 1);
    named.first()->click();
    QCOMPARE(ui.mixPanel->color(), QColor(preset.red, preset.green, preset.blue));
    QCOMPARE(ui.mixPanel->accessibleName(), QString::fromUtf8(preset.name));
    QCOMPARE((QStringList {
                 ui.redLevelEdit->text(), ui.greenLevelEdit->text(), ui.blueLevelEdit->text()}),
        (QStringList {QString::number(preset.red), QString::number(preset.green),
            QString::number(preset.blue)}));
    // commandDigits turns the row's command into the digit string the board must receive.
    QCOMPARE(rig.board.takeBytes(), QByteArray(commandDigits(preset.command)));
}

void TestMainWindow::codesFollowEachOtherWithNothingBetween()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    ui.presetRedButton->click();
    ui.resetButton->click();
    ui.resetButton->click();
    ui.presetYellowButton->click();
    // The four codes arrive back to back with no separator, "750", "999", "999", "150", and a
    // repeated "Resetear" is sent both times.
    QCOMPARE(rig.board.takeBytes(), QByteArray("750999999150"));
}

void TestMainWindow::activatingAMissingPortFails()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    ui.comPort->setPortName("/dev/no-such-board");
    ModalBoxes boxes;
    ui.activateButton->click();
    // The box text keeps the "win error code" form that every failure box in these tests uses.
    QCOMPARE(boxes.texts(), QStringList {"Unable to open com port (win error code: 2)"});
    QCOMPARE(boxes.records().first().title, Application::title());
    // A failed open leaves the lamp off and schedules no tick, so the buttons stay locked and no
    // second box follows.
    QVERIFY(!ui.connectionLamp->isLit());
    QVERIFY(!ui.unlockTimer->isEnabled());
    rig.clock.advanceBy(1000ms);
    QVERIFY(!ui.redUpButton->isEnabled());
    QCOMPARE(boxes.records().size(), 1);
}

void TestMainWindow::activationFailuresAndTheDialoutHint_data()
{
    QTest::addColumn<serial::Operation>("operation");
    QTest::addColumn<int>("osCode");
    QTest::addColumn<QString>("hint"); // how the second line starts; "dialout": the group's hint
    // Each row names the operation to fail, the errno to fail with, and how the box's second line
    // should start.
    QTest::newRow("open refused") << serial::Operation::Open << EACCES << "dialout";
    QTest::newRow("open of a missing port")
        << serial::Operation::Open << ENOENT << "El puerto «@» no existe.";
    QTest::newRow("open of a held port")
        << serial::Operation::Open << EBUSY << "Otro programa está usando el puerto «@»";
    // A refusal while setting the line gives no second line at all, even though the code is the
    // same as in the first row, so the hint depends on the operation as well as the code.
    QTest::newRow("line settings refused") << serial::Operation::SetLineSettings << EACCES << "";
}

void TestMainWindow::activationFailuresAndTheDialoutHint()
{
    QFETCH(serial::Operation, operation);
    QFETCH(int, osCode);
    QFETCH(QString, hint);
    auto device = std::make_unique<FlakyDevice>();
    // The failure is armed before the device goes into the rig, so the very first attempt at that
    // operation fails.
    device->failOn(operation, osCode);
    WindowRig rig(std::move(device));
    ModalBoxes boxes;
    rig.ui.activateButton->click();
    // The expected text is built from baseText of the failing operation and the errno, so each
    // step reports itself.
    QCOMPARE(boxes.texts(),
        QStringList {
            QString("%1 (win error code: %2)").arg(ComPortError::baseText(operation)).arg(osCode)});
    const QString shown = boxes.records().first().informativeText;
    if (hint == "dialout")
        checkDialoutHint(shown);
    else if (hint.isEmpty())
        QCOMPARE(shown, QString());
    else
        QVERIFY2(shown.startsWith(hint.replace("@", rig.board.path())), qPrintable(shown));
}

void TestMainWindow::activatingAPortTheUserMayNotOpenHintsAtTheDialoutGroup()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    // chmod 0 clears every permission bit on the pseudo-terminal, so the open below must be
    // refused.
    QCOMPARE(::chmod(rig.board.path().toLocal8Bit().constData(), 0), 0);
    ModalBoxes boxes;
    {
        // The click runs inside the scope's own block; the scope ends with the block, before the
        // box is checked.
        UnprivilegedScope ordinaryUser;
        ui.activateButton->click();
    }
    QCOMPARE(boxes.texts(), QStringList {"Unable to open com port (win error code: 13)"});
    checkDialoutHint(boxes.records().first().informativeText);
    // The refused open leaves the port closed.
    QVERIFY(!ui.comPort->isOpen());
}

void TestMainWindow::sendingBeforeActivationShowsThePresetThenFails()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    ModalBoxes boxes;
    // Without an open port a preset still paints the panel and fills the edits; only its send
    // fails.
    ui.presetWhiteButton->click();
    QCOMPARE(ui.mixPanel->color(), QColor(Qt::white));
    QCOMPARE(ui.blueLevelEdit->text(), QString("255"));
    ui.resetButton->click();
    ui.audioRhythmButton->click();
    const QString writeFailed
        = QString("WriteFile function failed (win error code: %1)").arg(EBADF);
    // Each of the three clicks, the white preset, "Resetear" and the rhythm button, fails its
    // write with EBADF and gets its own box, and nothing reaches the board.
    QCOMPARE(boxes.texts(), (QStringList {writeFailed, writeFailed, writeFailed}));
    QCOMPARE(rig.board.takeBytes(), QByteArray());

    // Once the link is active, the black preset clicked by the tick puts "0" back.
    QCOMPARE(rig.activate(), QByteArray("700"));
    QCOMPARE(ui.blueLevelEdit->text(), QString("0"));
}

void TestMainWindow::unpluggedBoardFailsEverySendWithTheLampLit()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    rig.board.unplug();
    ModalBoxes boxes;
    ui.presetRedButton->click();
    ui.resetButton->click();
    const QString writeFailed = QString("WriteFile function failed (win error code: %1)").arg(EIO);
    // After the unplug every send fails with EIO, each failure in its own box.
    QCOMPARE(boxes.texts(), (QStringList {writeFailed, writeFailed}));
    QCOMPARE(ui.mixPanel->color(), QColor(Qt::red)); // the preset got as far as its send
    QVERIFY(ui.connectionLamp->isLit());
    QVERIFY(ui.comPort->isOpen());

    // "Activar" does not help: the port is open already and the tick's send fails again, once
    // boxed, then retried every 100 ms without a box.
    ui.activateButton->click();
    rig.clock.advanceBy(100ms);
    QCOMPARE(boxes.texts().size(), 3);
    rig.clock.advanceBy(1000ms);
    QCOMPARE(boxes.texts().size(), 3);
    // The failing tick keeps the unlock timer running, so it tries again every 100 ms.
    QVERIFY(ui.unlockTimer->isEnabled());
    QVERIFY(ui.connectionLamp->isLit());
}

void TestMainWindow::failingActivationTickRepeatsUnderOneBox()
{
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &board = *device;
    WindowRig rig(std::move(device));
    const WindowControls &ui = rig.ui;
    ui.activateButton->click();
    // The failure is armed after the click: the open succeeds and only the writes fail.
    board.failOn(serial::Operation::Write, EIO);

    // "Resetear" fails and its box stays open while the tick fails under it, every 100 ms.
    int failuresUnderTheBox = 0;
    // The handler runs while each box is shown. For the first box it moves the clock 550 ms, so
    // the tick fires and fails at 100, 200, 300, 400 and 500 ms under the box, which the box
    // counts.
    ModalBoxes boxes([&](QWidget &box) {
        if (boxes.records().size() == 1) {
            rig.clock.advanceBy(550ms);
            failuresUnderTheBox = ModalBoxes::failuresCountedIn(box);
        }
        // Closing each box lets click() on "Resetear" return, so the checks below run.
        ModalBoxes::closeNormally(box);
    });
    ui.resetButton->click();
    // The five failures are folded into the one open box. deepest() being 1 shows that no box
    // opened on top of another.
    QCOMPARE(failuresUnderTheBox, 5);
    QCOMPARE(boxes.deepest(), 1);
    QCOMPARE(boxes.records().size(), 1);
    QVERIFY(ui.redUpButton->isEnabled()); // each failed tick got as far as the unlock
    QCOMPARE(ui.redLevelEdit->text(), QString("0"));

    // The tick goes on failing every 100 ms; the user has seen this failure, so no box comes
    // back, and the first send that goes through ends it.
    rig.clock.advanceBy(1000ms);
    QCOMPARE(boxes.records().size(), 1);
    QVERIFY(ui.unlockTimer->isEnabled());
    // Once the writes succeed again, the next tick sends "700" and stops the unlock timer, and no
    // further code follows.
    board.recover();
    rig.clock.advanceBy(100ms);
    QCOMPARE(rig.board.takeBytes(), QByteArray("700"));
    QVERIFY(!ui.unlockTimer->isEnabled());
    rig.clock.advanceBy(1000ms);
    QCOMPARE(rig.board.takeBytes(), QByteArray());
    QCOMPARE(boxes.records().size(), 1);
}

void TestMainWindow::boardBackWhileTheBoxIsOpenGetsItsBlackOnRealTimers()
{
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &flaky = *device;
    PtyController board;
    // Real Qt timers and a real pseudo-terminal are used here, so the retrying tick runs inside
    // the modal box's own event loop rather than on the test clock.
    MainWindow window(Scheduler::qt(), std::move(device));
    const WindowControls ui(window);
    window.setPortName(board.path());
    flaky.failOn(serial::Operation::Write, EIO);
    QByteArray underTheBox;
    ModalBoxes boxes([&](QWidget &box) {
        // The handler waits, up to 10 s, for the box to count at least two failed ticks before the
        // writes are allowed to succeed.
        QTRY_VERIFY_WITH_TIMEOUT(ModalBoxes::failuresCountedIn(box) >= 2, 10000); // retrying
        flaky.recover(); // the board is back while the box is still open
        // The tick must succeed and stop its timer while the box is still open; only then are the
        // bytes taken and the box closed.
        QTRY_VERIFY_WITH_TIMEOUT(!ui.unlockTimer->isEnabled(), 10000);
        underTheBox = board.takeBytes();
        ModalBoxes::closeNormally(box);
    });
    ui.activateButton->click();
    // The test waits until a box has been recorded and none is open any more, so the handler has
    // finished.
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.records().isEmpty() && boxes.openNow() == 0, 20000);
    QCOMPARE(underTheBox, QByteArray("700"));
    QCOMPARE(boxes.texts(), QStringList {"WriteFile function failed (win error code: 5)"});
    QVERIFY(ui.redUpButton->isEnabled());
}

void TestMainWindow::notices_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    const QString info = "Information";
    const int information = QMessageBox::Information;
    QTest::newRow("theory") << "actionTheory" << Application::title()
                            << "Vea Modulo Color en Corvenda 3 y Lodrana"
                            << int(QMessageBox::NoIcon);
    // The About row leaves the text empty, so the check below only requires that the text contain
    // "LatasRGB".
    QTest::newRow("about") << "actionAbout" << info << "" << information;
}

void TestMainWindow::notices()
{
    QFETCH(QString, source);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, icon);
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    ModalBoxes boxes;
    // The source is triggered if it names an action and mouse-clicked if it names a widget.
    if (auto *action = window.findChild<QAction *>(source))
        action->trigger();
    else
        QTest::mouseClick(window.findChild<QWidget *>(source), Qt::LeftButton);
    QCOMPARE(boxes.records().size(), 1);
    const ModalBoxes::Record &box = boxes.records().first();
    QCOMPARE(box.title, title);
    if (!text.isEmpty())
        QCOMPARE(box.text, text);
    else
        QVERIFY(box.text.contains("LatasRGB"));
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.buttons, QStringList {"OK"});
    // A notice sends nothing to the board.
    QCOMPARE(rig.board.takeBytes(), QByteArray());

    // The shown channel's picture and the panel show no box.
    QTest::mouseClick(ui.channelPicture1, Qt::LeftButton);
    // Clicking the first channel picture or the panel opens no further box, so the count stays at
    // one.
    QTest::mouseClick(ui.mixPanel, Qt::LeftButton);
    QCOMPARE(boxes.records().size(), 1);
}

void TestMainWindow::manualOpensInTheBrowser_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("box"); // "@" stands for the manual; empty: none
    const QString notOpened = "No se pudo abrir el manual del usuario en el navegador. Está en:\n@";
    QTest::newRow("opened") << true << int(FakeOpener::Answer::Opens) << "";
    QTest::newRow("no method available") << true << int(FakeOpener::Answer::Refuses) << notOpened;
    QTest::newRow("no opener") << true << int(FakeOpener::Answer::Missing) << notOpened;
    // With no manual installed, the box names the path under applicationDirPath, with cleanPath
    // resolving the "..".
    QTest::newRow("not installed") << false << int(FakeOpener::Answer::Opens)
                                   << "No se encontró el manual del usuario. Debería estar en:\n"
            + QDir::cleanPath(QCoreApplication::applicationDirPath()
                + "/../share/doc/latasrgb/manual/index.html");
}

// "Manual del Usuario" opens the manual as "latasrgb --manual" does; only when that fails does a
// box say where the manual is. The menu command returns before the opener answers.
void TestMainWindow::manualOpensInTheBrowser()
{
    QFETCH(bool, installed);
    QFETCH(int, answer);
    QFETCH(QString, box);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The file name contains spaces, so the opener receives a path that needs care; the file is
    // created empty.
    const QString manual = folder.filePath("manual del usuario.html");
    QFile(manual).open(QIODevice::WriteOnly);
    const FakeOpener opener {FakeOpener::Answer(answer)};
    WindowRig rig;
    rig.window->setUserManual(installed ? manual : QString());
    ModalBoxes boxes;
    rig.ui.actionManual->trigger();
    if (installed) {
        // Right after the trigger no box exists, because the menu command returns before the
        // opener answers.
        QCOMPARE(boxes.records().size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.records().size(), box.isEmpty() ? 0 : 1, 10000);
        // An answer that came would be boxed by now.
        QTRY_COMPARE_WITH_TIMEOUT(rig.window->findChildren<BrowserOpening *>().size(), 0, 10000);
    }
    // A missing opener is never asked, and neither is any opener when no manual is installed.
    const bool asked = installed && FakeOpener::Answer(answer) != FakeOpener::Answer::Missing;
    QCOMPARE(opener.asked(), asked ? QStringList {FakeOpener::given(manual)} : QStringList {});
    QCOMPARE(boxes.records().size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        const ModalBoxes::Record &shown = boxes.records().first();
        QCOMPARE(shown.text, box.replace("@", manual));
        QCOMPARE(shown.title, Application::title());
        QCOMPARE(shown.icon, QMessageBox::NoIcon);
        QCOMPARE(shown.buttons, QStringList {"OK"});
    }
    QCOMPARE(rig.board.takeBytes(), QByteArray());
}

void TestMainWindow::escAndEnterCloseANotice()
{
    WindowRig rig;
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        // The handler closes each box with the given key; both keys run against the same rig, one
        // after the other.
        ModalBoxes boxes([key](QWidget &box) { QTest::keyClick(&box, key); });
        rig.ui.actionTheory->trigger(); // returns only once the box is closed
        QCOMPARE(boxes.records().size(), 1);
    }
}

void TestMainWindow::creditLabelTogglesTheLetterBoxes()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    // Three clicks show, hide and show the letter boxes again, so each click toggles their
    // visibility.
    for (bool shown : {true, false, true}) {
        QTest::mouseClick(ui.creditLabel, Qt::LeftButton);
        for (QLineEdit *edit : {ui.redLetterEdit, ui.greenLetterEdit, ui.blueLetterEdit})
            QCOMPARE(edit->isHidden(), !shown);
    }
    QCOMPARE((QStringList {
                 ui.redLetterEdit->text(), ui.greenLetterEdit->text(), ui.blueLetterEdit->text()}),
        (QStringList {"R", "G", "B"}));
    // Showing the letter boxes leaves the client area's size unchanged.
    QCOMPARE(ui.clientArea->size(), QSize(964, 509));
}

void TestMainWindow::salirEndsTheProgramAndReleasesThePort()
{
    PtyController board;
    const QString port = board.path();
    QPointer<MainWindow> shown;
    // Application::run builds the window from the lambda and returns the program's exit code once
    // its event loop ends.
    const int exitCode = Application::run([port, &shown] {
        auto window = std::make_unique<MainWindow>(
            Scheduler::qt(), std::make_unique<serial::PosixDevice>());
        window->setPortName(port);
        // The port is opened directly, without "Activar", so there is a lock for the release check
        // to find.
        WindowControls(*window).comPort->open();
        shown = window.get();
        // A zero-delay single shot fires only once the event loop is running, so "Salir" is
        // triggered from inside the program's own loop.
        QTimer::singleShot(
            0, window.get(), [&shown] { WindowControls(*shown).actionQuit->trigger(); });
        return window;
    });
    QCOMPARE(exitCode, 0);
    // QPointer becomes null when the window is destroyed, so a null pointer here shows the window
    // was deleted on exit.
    QCOMPARE(shown, nullptr); // the window is gone
    QVERIFY(released(port));
}

void TestMainWindow::terminationSignalEndsTheProgramAsSalirDoes_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// A logout, Ctrl+C or a closed terminal: the code sent just before still reaches the board, the
// port is released with its line as the program found it, the exit code is 0, and the signal has
// its former handler again afterwards.
void TestMainWindow::terminationSignalEndsTheProgramAsSalirDoes()
{
    QFETCH(int, signal);
    PtyController board;
    const QString port = board.path();
    // The line settings are recorded before the program opens the port, so the test can check they
    // are put back afterwards.
    const termios found = board.settings();
    struct sigaction before
    {
    };
    // The handler in place before the program runs is saved for the check at the end.
    QCOMPARE(::sigaction(signal, nullptr, &before), 0);
    bool ranOn = false;
    QPointer<MainWindow> shown;
    const int exitCode = Application::run([&] {
        auto window = std::make_unique<MainWindow>(
            Scheduler::qt(), std::make_unique<serial::PosixDevice>());
        window->setPortName(port);
        WindowControls(*window).comPort->open();
        shown = window.get();
        QTimer::singleShot(0, window.get(), [&] {
            // "Resetear" is clicked just before the signal, so its "999" must still reach the
            // board before the program exits.
            WindowControls(*shown).resetButton->click();
            ::raise(signal);
            ranOn = true; // the handler only notes the signal; the loop ends afterwards
        });
        return window;
    });
    // ranOn shows that raise returned and the rest of the lambda ran before the loop ended.
    QVERIFY(ranOn);
    QCOMPARE(exitCode, 0);
    QCOMPARE(shown, nullptr); // the window is gone
    QVERIFY(released(port));
    QCOMPARE(board.takeBytes(), QByteArray("999"));
    // The local and control flags must equal those found before the program opened the port.
    QCOMPARE(board.settings().c_lflag, found.c_lflag);
    QCOMPARE(board.settings().c_cflag, found.c_cflag);
    struct sigaction after
    {
    };
    QCOMPARE(::sigaction(signal, nullptr, &after), 0);
    // The signal's handler must be the one saved before the program ran.
    QVERIFY(after.sa_handler == before.sa_handler);
}

// QTEST_MAIN creates the application object and runs every test slot of TestMainWindow.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
