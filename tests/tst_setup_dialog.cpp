// "Seleccionar COM de Arduino": the port dialog driven through its lists, on the real window
// with pseudo-terminals as boards.
#include "announced_ports.h"
#include "fake_system.h"
#include "flaky_device.h"
#include "modal_boxes.h"
#include "port_dialog.h"
#include "port_watcher.h"
#include "window_rig.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileSystemWatcher>
#include <QPushButton>
#include <QtTest>

#include <cerrno>

using namespace std::chrono_literals;

namespace {

QStringList entries(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->itemText(i));
    return texts;
}

// Clicks the dialog's button with this caption, as a user does.
void press(QDialog &dialog, const QString &caption)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == caption) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable("no button " + caption));
}

// Runs the dialog from its button; `choose` sets the lists, then "OK" (or "Cancel") is pressed.
// Returns the texts of the boxes shown, the dialog's first.
QStringList runDialog(MainWindow &window,
    const std::function<void(const PortDialogControls &)> &choose, bool ok = true)
{
    ModalBoxes boxes([&](QWidget &modal) {
        if (auto *dialog = qobject_cast<PortDialog *>(&modal)) {
            choose(PortDialogControls(*dialog));
            press(*dialog, ok ? "OK" : "Cancel");
        } else {
            ModalBoxes::closeNormally(modal);
        }
    });
    WindowControls(window).selectPortButton->click();
    return boxes.texts();
}

// The folders a port watcher watches (on Linux).
QStringList watchedFolders(const PortWatcher &watcher)
{
    const auto *folders = watcher.findChild<QFileSystemWatcher *>();
    return folders ? folders->directories() : QStringList();
}

QStringList errorsOf(const std::function<void()> &action)
{
    ModalBoxes boxes;
    action();
    return boxes.texts();
}

} // namespace

class TestSetupDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsAndInitialSelections();
    void flowControlClassification_data();
    void flowControlClassification();
    void cancelChangesNothing();
    void keysOfTheDialog_data();
    void keysOfTheDialog();
    void comOneIsItsListedDevice();
    void stableNameOfABoard();
    void boardPluggedInAgainUnderANewKernelName();
    void flowControlStaysInForceAfterActivation();
    void baudRateOnAnOpenLinkAppliesAtOnce();
    void changeOfPortOnAnOpenLink();
    void newPortThatCannotBeOpened();
    void noPortSelectedKeepsThePort_data();
    void noPortSelectedKeepsThePort();
    void refusedSettingOnAnOpenLink();
    void unreadablePortListShowsNoDialog();
    void okWithTheSamePortReopensOnlyAGoneDevice_data();
    void okWithTheSamePortReopensOnlyAGoneDevice();
    void oneUsbBoardIsPreselected_data();
    void oneUsbBoardIsPreselected();
    void listFollowsPlugging();
    void listFollowsVirtualBoards();

private:
    QTemporaryDir m_runtime;
};

void TestSetupDialog::initTestCase()
{
    // The announced boards' folder is the test's, not the user's.
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
}

void TestSetupDialog::listsAndInitialSelections()
{
    WindowRig rig;
    MainWindow &window = *rig.window;
    window.setPortList([&] {
        return std::vector<serial::PortEntry> {
            {"COM2"}, {rig.board.path().toStdString()}, {"COM10"}};
    });
    QStringList shown[6];
    QVariantList values[6];
    int selected[6] = {};
    QString title;
    bool typeable = true;
    runDialog(window, [&](const PortDialogControls &dialog) {
        title = dialog.dialog->windowTitle();
        const QComboBox *lists[] = {dialog.portBox, dialog.baudRateBox, dialog.dataBitsBox,
            dialog.stopBitsBox, dialog.parityBox, dialog.flowControlBox};
        for (int i = 0; i < 6; ++i) {
            shown[i] = entries(lists[i]);
            for (int entry = 0; entry < lists[i]->count(); ++entry)
                values[i].append(lists[i]->itemData(entry));
            selected[i] = lists[i]->currentIndex();
            typeable = typeable && lists[i]->isEditable();
        }
    });
    QCOMPARE(title, QString("Setup"));
    QVERIFY(!typeable);
    QCOMPARE(shown[0], (QStringList {rig.board.path(), "COM10", "COM2"}));
    QCOMPARE(shown[1],
        (QStringList {"Custom", "110", "300", "600", "1200", "2400", "4800", "9600", "14400",
            "19200", "38400", "56000", "57600", "115200", "128000", "256000"}));
    QCOMPARE(shown[2], (QStringList {"5", "6", "7", "8"}));
    QCOMPARE(shown[3], (QStringList {"1", "1.5", "2"}));
    QCOMPARE(shown[4], (QStringList {"None", "Odd", "Even", "Mark", "Space"}));
    QCOMPARE(shown[5], (QStringList {"Hardware", "Software", "None", "Custom"}));
    // The port's values: its name, 9600, 8, 1, None, None.
    QCOMPARE((QList<int>(selected, selected + 6)), (QList<int> {0, 7, 3, 0, 0, 2}));
    // Each entry carries what it names: a port its name, the others their member of the
    // settings' enumerations ("110" Baud110, "1.5" OneAndHalfStop, "Odd" OddParity).
    QCOMPARE(values[0], (QVariantList {rig.board.path(), "COM10", "COM2"}));
    QCOMPARE(values[1].first().value<BaudRate>(), BaudCustom);
    QCOMPARE(values[1][1].value<BaudRate>(), Baud110);
    QCOMPARE(values[1].last().value<BaudRate>(), Baud256000);
    for (int i = 2; i < values[1].size() - 1; ++i)
        QCOMPARE(baudRateValue(values[1][i].value<BaudRate>(), 0), shown[1][i].toInt());
    for (int i = 0; i < values[2].size(); ++i)
        QCOMPARE(dataBitsValue(values[2][i].value<DataBits>()), shown[2][i].toInt());
    QCOMPARE(values[3],
        (QVariantList {QVariant::fromValue(OneStop), QVariant::fromValue(OneAndHalfStop),
            QVariant::fromValue(TwoStop)}));
    QCOMPARE(values[4],
        (QVariantList {QVariant::fromValue(NoParity), QVariant::fromValue(OddParity),
            QVariant::fromValue(EvenParity), QVariant::fromValue(MarkParity),
            QVariant::fromValue(SpaceParity)}));
    QCOMPARE(values[5],
        (QVariantList {QVariant::fromValue(HardwareFlow), QVariant::fromValue(SoftwareFlow),
            QVariant::fromValue(NoFlow), QVariant::fromValue(CustomFlow)}));
}

void TestSetupDialog::flowControlClassification_data()
{
    QTest::addColumn<int>("rts");
    QTest::addColumn<bool>("cts");
    QTest::addColumn<bool>("xonOut");
    QTest::addColumn<bool>("xonIn");
    QTest::addColumn<int>("shown");
    QTest::newRow("hardware") << int(RtsHandshake) << true << false << false << int(HardwareFlow);
    QTest::newRow("software") << int(RtsOff) << false << true << true << int(SoftwareFlow);
    QTest::newRow("none") << int(RtsOff) << false << false << false << int(NoFlow);
    QTest::newRow("RTS on") << int(RtsOn) << false << false << false << int(CustomFlow);
    QTest::newRow("half XON/XOFF") << int(RtsOff) << false << true << false << int(CustomFlow);
    QTest::newRow("handshake with XON/XOFF")
        << int(RtsHandshake) << true << true << true << int(CustomFlow);
}

void TestSetupDialog::flowControlClassification()
{
    QFETCH(int, rts);
    QFETCH(bool, cts);
    QFETCH(bool, xonOut);
    QFETCH(bool, xonIn);
    QFETCH(int, shown);
    FlowSettings flow;
    flow.rtsControl = RtsControl(rts);
    flow.outCtsFlow = cts;
    flow.xonXoffOut = xonOut;
    flow.xonXoffIn = xonIn;
    QCOMPARE(int(flowControlOf(flow)), shown);
    // "Custom" keeps whatever the settings were.
    QCOMPARE(withFlowControl(flow, CustomFlow), flow);
}

void TestSetupDialog::cancelChangesNothing()
{
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    window.setPortList([] { return std::vector<serial::PortEntry> {{"COM3"}}; });
    const LineSettings before = ui.comPort->settings();
    runDialog(
        window,
        [](const PortDialogControls &dialog) {
            for (QComboBox *list : {dialog.portBox, dialog.baudRateBox, dialog.dataBitsBox,
                     dialog.stopBitsBox, dialog.parityBox, dialog.flowControlBox})
                list->setCurrentIndex(0);
        },
        false);
    QCOMPARE(ui.comPort->portName(), rig.board.path());
    QVERIFY(ui.comPort->settings() == before);
}

void TestSetupDialog::keysOfTheDialog_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("applied");
    QTest::newRow("Enter") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << false;
}

// Enter is "OK" and Esc is "Cancel" wherever the focus is in the dialog.
void TestSetupDialog::keysOfTheDialog()
{
    QFETCH(int, key);
    QFETCH(bool, applied);
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.window->setPortList(
        [&] { return std::vector<serial::PortEntry> {{rig.board.path().toStdString()}}; });
    bool shown = false;
    ModalBoxes boxes([&](QWidget &modal) {
        auto *dialog = qobject_cast<PortDialog *>(&modal);
        if (!dialog)
            return ModalBoxes::closeNormally(modal);
        shown = dialog->isVisible();
        PortDialogControls(*dialog).baudRateBox->setCurrentText("115200");
        // To the list with the focus, which leaves these keys to the dialog.
        QTest::keyClick(PortDialogControls(*dialog).baudRateBox, Qt::Key(key),
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    });
    ui.selectPortButton->click();
    QVERIFY(shown);
    QCOMPARE(boxes.records().size(), 1);
    QCOMPARE(ui.comPort->baudRate(), applied ? Baud115200 : Baud9600);
}

// "COM1" is the name of /dev/ttyS0: the list shows it selected, and "OK" with only the baud rate
// changed keeps the link open and the codes flowing.
void TestSetupDialog::comOneIsItsListedDevice()
{
    FakeSystem system;
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    system.addUart("ttyS0", rig.board.path());
    system.addUart("ttyS1", {});
    ui.comPort->setPortName("COM1"); // the system's list, read through the fake tree
    QCOMPARE(rig.activate(), QByteArray("700"));

    int changes = 0;
    connect(ui.comPort, &ComPort::connectionChanged, ui.comPort, [&] { ++changes; });
    QString selected;
    QString tip;
    runDialog(window, [&](const PortDialogControls &dialog) {
        selected = dialog.portBox->currentText();
        tip = dialog.portBox->currentData(Qt::ToolTipRole).toString();
        dialog.baudRateBox->setCurrentText("57600");
    });
    QCOMPARE(selected, system.dev() + "/ttyS0");
    QCOMPARE(tip, QString("serial8250"));
    QCOMPARE(changes, 0); // neither closed nor opened again
    QVERIFY(ui.comPort->isOpen());
    QVERIFY(ui.connectionLamp->isLit());
    QCOMPARE(ui.comPort->portName(), system.dev() + "/ttyS0");
    QCOMPARE(rig.board.baudRate(), 57600);
    QCOMPARE(errorsOf([&] { ui.resetButton->click(); }), QStringList());
    QCOMPARE(rig.board.takeBytes(), QByteArray("999"));
}

// A USB board is listed by its stable name, selected for its kernel name, and described.
void TestSetupDialog::stableNameOfABoard()
{
    FakeSystem system;
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    const QString stable = system.addUsbBoard("ttyACM0", "Arduino (www.arduino.cc)", "Arduino Uno",
        "usb-Arduino__www.arduino.cc__0043_7583333353035161A0C1-if00", rig.board.path());
    system.addUart("ttyS0", {});
    ui.comPort->setPortName(system.dev() + "/ttyACM0");
    QCOMPARE(rig.activate(), QByteArray("700"));

    int changes = 0;
    connect(ui.comPort, &ComPort::connectionChanged, ui.comPort, [&] { ++changes; });
    QStringList shown;
    QString selected;
    QString tip;
    int popupWidth = 0;
    int nameWidth = 0;
    runDialog(window, [&](const PortDialogControls &dialog) {
        shown = entries(dialog.portBox);
        selected = dialog.portBox->currentText();
        tip = dialog.portBox->currentData(Qt::ToolTipRole).toString();
        popupWidth = dialog.portBox->view()->minimumWidth();
        nameWidth = dialog.portBox->view()->fontMetrics().horizontalAdvance(stable);
    });
    QCOMPARE(shown, (QStringList {stable, system.dev() + "/ttyS0"}));
    QCOMPARE(selected, stable);
    QCOMPARE(tip, "Arduino (www.arduino.cc) Arduino Uno (" + system.dev() + "/ttyACM0)");
    QVERIFY2(
        popupWidth > nameWidth, qPrintable(QString("%1 <= %2").arg(popupWidth).arg(nameWidth)));
    QCOMPARE(changes, 0);
    QCOMPARE(ui.comPort->portName(), stable);
    ui.resetButton->click();
    QCOMPARE(rig.board.takeBytes(), QByteArray("999"));
}

// The program still holds the old device when the board comes back as ttyACM1: choosing its
// stable name opens the board where it is now.
void TestSetupDialog::boardPluggedInAgainUnderANewKernelName()
{
    FakeSystem system;
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    const QString stable = system.addUsbBoard(
        "ttyACM0", "Arduino", "Arduino Uno", "usb-Arduino_Uno-if00", rig.board.path());
    // A second board, so that the dialog picks neither for the user.
    system.addUsbBoard("ttyACM5", "Arduino", "Arduino Mega", "usb-Arduino_Mega-if00", {});
    ui.comPort->setPortName(system.dev() + "/ttyACM0");
    QCOMPARE(rig.activate(), QByteArray("700"));

    rig.board.unplug();
    PtyController replugged;
    QVERIFY(QFile::remove(system.dev() + "/ttyACM0"));
    QVERIFY(QDir().rename(
        system.sysfs() + "/class/tty/ttyACM0", system.sysfs() + "/class/tty/ttyACM1"));
    QVERIFY(QFile::link(replugged.path(), system.dev() + "/ttyACM1"));
    system.relink("usb-Arduino_Uno-if00", "ttyACM1");

    QString selected = "none";
    const QStringList shown = runDialog(window, [&](const PortDialogControls &dialog) {
        selected = dialog.portBox->currentText();
        dialog.portBox->setCurrentText(stable);
    });
    QCOMPARE(selected, QString()); // the old name is listed no more
    QCOMPARE(shown.size(), 1); // the dialog, no error
    QVERIFY(ui.connectionLamp->isLit());
    QCOMPARE(ui.comPort->portName(), stable);
    QVERIFY(replugged.answerProbe(*ui.comPort));
    ui.resetButton->click();
    QCOMPARE(replugged.takeBytes(), QByteArray("999"));
}

void TestSetupDialog::flowControlStaysInForceAfterActivation()
{
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    window.setPortList(
        [&] { return std::vector<serial::PortEntry> {{rig.board.path().toStdString()}}; });
    const auto choose = [&](FlowControl flow) {
        runDialog(window, [flow](const PortDialogControls &dialog) {
            dialog.flowControlBox->setCurrentIndex(flow);
        });
    };
    const auto flags = [&] {
        const termios line = rig.board.settings();
        return QList<bool> {
            bool(line.c_cflag & CRTSCTS), bool(line.c_iflag & IXON), bool(line.c_iflag & IXOFF)};
    };

    choose(HardwareFlow); // on a closed link: stored for the open
    QCOMPARE(rig.activate(), QByteArray("700"));
    QCOMPARE(flags(), (QList<bool> {true, false, false}));
    choose(SoftwareFlow); // on the open link: at once
    QCOMPARE(flags(), (QList<bool> {false, true, true}));
    ui.activateButton->click();
    rig.clock.advanceBy(100ms);
    QCOMPARE(flags(), (QList<bool> {false, true, true}));
    choose(NoFlow);
    QCOMPARE(flags(), (QList<bool> {false, false, false}));
}

void TestSetupDialog::baudRateOnAnOpenLinkAppliesAtOnce()
{
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    window.setPortList(
        [&] { return std::vector<serial::PortEntry> {{rig.board.path().toStdString()}}; });
    rig.activate();
    runDialog(window,
        [](const PortDialogControls &dialog) { dialog.baudRateBox->setCurrentText("115200"); });
    QCOMPARE(rig.board.baudRate(), 115200);
    ui.activateButton->click();
    QCOMPARE(rig.board.baudRate(), 9600);
}

void TestSetupDialog::changeOfPortOnAnOpenLink()
{
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    PtyController second;
    window.setPortList([&] {
        return std::vector<serial::PortEntry> {
            {rig.board.path().toStdString()}, {second.path().toStdString()}};
    });
    rig.activate();
    QList<bool> lamp;
    QObject listening; // gone before `lamp`, so the port's last close cannot reach it
    connect(ui.comPort, &ComPort::connectionChanged, &listening,
        [&](bool) { lamp.append(ui.connectionLamp->isLit()); });
    runDialog(window, [&](const PortDialogControls &dialog) {
        dialog.portBox->setCurrentText(second.path());
        dialog.baudRateBox->setCurrentText("57600");
    });
    QCOMPARE(lamp, (QList<bool> {false, true}));
    QCOMPARE(second.baudRate(), 57600);
    QCOMPARE(second.takeBytes(), QByteArray()); // no "700" on a change of port
    QVERIFY(ui.redUpButton->isEnabled());
    ui.resetButton->click();
    QCOMPARE(second.takeBytes(), QByteArray("999"));
    QCOMPARE(rig.board.takeBytes(), QByteArray());
}

void TestSetupDialog::newPortThatCannotBeOpened()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    PtyController later;
    QTemporaryDir dir;
    const QString link = dir.filePath("board");
    rig.window->setPortList([&] {
        return std::vector<serial::PortEntry> {
            {rig.board.path().toStdString()}, {link.toStdString()}};
    });
    rig.activate();

    QStringList errors;
    {
        ModalBoxes boxes([&](QWidget &modal) {
            if (auto *dialog = qobject_cast<PortDialog *>(&modal)) {
                PortDialogControls(*dialog).portBox->setCurrentText(link);
                PortDialogControls(*dialog).baudRateBox->setCurrentText("115200");
                press(*dialog, "OK");
            } else {
                ModalBoxes::closeNormally(modal);
            }
        });
        ui.selectPortButton->click();
        errors = boxes.texts();
    }
    QCOMPARE(errors.size(), 2); // the dialog, then the error
    QCOMPARE(errors.last(), QString("Unable to open com port (win error code: %1)").arg(ENOENT));
    QVERIFY(!ui.comPort->isOpen());
    QVERIFY(!ui.connectionLamp->isLit());
    QCOMPARE(ui.comPort->portName(), link);
    QCOMPARE(ui.comPort->baudRate(), Baud9600); // the selections after the port were not applied

    // The board turns up: "Activar" opens the new port with its settings.
    QVERIFY(QFile::link(later.path(), link));
    QCOMPARE(errorsOf([&] { ui.activateButton->click(); }), QStringList());
    rig.clock.advanceBy(100ms);
    QCOMPARE(later.takeBytes(), QByteArray("700"));
    QCOMPARE(later.baudRate(), 9600);
}

void TestSetupDialog::noPortSelectedKeepsThePort_data()
{
    QTest::addColumn<bool>("open");
    QTest::newRow("closed link") << false;
    QTest::newRow("working link") << true;
}

// The port is not listed (a name given at the start, "COM1" without its device), so the dialog
// opens with no port selected; "OK" keeps the port and applies the other selections: an
// unchanged dialog never drops a working link.
void TestSetupDialog::noPortSelectedKeepsThePort()
{
    QFETCH(bool, open);
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    window.setPortList([] { return std::vector<serial::PortEntry> {{"/dev/ttyUSB7"}}; });
    if (open)
        QCOMPARE(rig.activate(), QByteArray("700"));
    int changes = 0;
    connect(ui.comPort, &ComPort::connectionChanged, ui.comPort, [&] { ++changes; });
    int initial = 0;
    const QStringList shown = runDialog(window, [&](const PortDialogControls &dialog) {
        initial = dialog.portBox->currentIndex();
        dialog.flowControlBox->setCurrentText("Hardware");
    });
    QCOMPARE(initial, -1);
    QCOMPARE(shown.size(), 1); // the dialog, no error
    QCOMPARE(ui.comPort->portName(), rig.board.path());
    QCOMPARE(flowControlOf(ui.comPort->flowControl()), HardwareFlow);
    QCOMPARE(changes, 0); // neither closed nor opened
    QCOMPARE(ui.comPort->isOpen(), open);
    QCOMPARE(ui.connectionLamp->isLit(), open);

    // The link works on the port it had, with the flow control chosen.
    if (open)
        QCOMPARE(errorsOf([&] { ui.resetButton->click(); }), QStringList());
    else
        QCOMPARE(rig.activate(), QByteArray("700"));
    QVERIFY(rig.board.settings().c_cflag & CRTSCTS);
    if (open)
        QCOMPARE(rig.board.takeBytes(), QByteArray("999"));
}

void TestSetupDialog::refusedSettingOnAnOpenLink()
{
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &board = *device;
    WindowRig rig(std::move(device));
    const WindowControls &ui = rig.ui;
    rig.window->setPortList(
        [&] { return std::vector<serial::PortEntry> {{rig.board.path().toStdString()}}; });
    rig.activate();
    board.failOn(serial::Operation::SetLineSettings, EINVAL);
    QStringList errors;
    {
        ModalBoxes boxes([&](QWidget &modal) {
            if (auto *dialog = qobject_cast<PortDialog *>(&modal)) {
                PortDialogControls(*dialog).baudRateBox->setCurrentText("38400");
                PortDialogControls(*dialog).stopBitsBox->setCurrentText("2");
                press(*dialog, "OK");
            } else {
                ModalBoxes::closeNormally(modal);
            }
        });
        const int before = board.lineSettingsWritten();
        ui.selectPortButton->click();
        QCOMPARE(board.lineSettingsWritten(), before + 1); // written once, at the end
        errors = boxes.texts();
    }
    QCOMPARE(
        errors.last(), QString("SetCommState function failed (win error code: %1)").arg(EINVAL));
    QVERIFY(ui.comPort->isOpen());
    // What the device refused is not taken as the port's: the port and the dialog opened again
    // say what is in force, and choosing the refused values again tries them again.
    QCOMPARE(ui.comPort->baudRate(), Baud9600);
    QCOMPARE(ui.comPort->stopBits(), OneStop);
    QStringList shown;
    {
        ModalBoxes boxes([&](QWidget &modal) {
            if (auto *dialog = qobject_cast<PortDialog *>(&modal)) {
                const PortDialogControls controls(*dialog);
                shown << controls.baudRateBox->currentText() << controls.stopBitsBox->currentText();
                controls.baudRateBox->setCurrentText("38400");
                controls.stopBitsBox->setCurrentText("2");
                press(*dialog, "OK");
            } else {
                ModalBoxes::closeNormally(modal);
            }
        });
        const int before = board.lineSettingsWritten();
        ui.selectPortButton->click();
        QCOMPARE(board.lineSettingsWritten(), before + 1);
        QCOMPARE(boxes.texts().size(), 2); // the dialog and the refusal again
    }
    QCOMPARE(shown, (QStringList {"9600", "1"}));
}

void TestSetupDialog::unreadablePortListShowsNoDialog()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.window->setPortList([]() -> std::vector<serial::PortEntry> {
        throw serial::SerialError(serial::Operation::ListPorts, ENOENT);
    });
    ModalBoxes boxes;
    ui.selectPortButton->click();
    QCOMPARE(boxes.records().size(), 1);
    QCOMPARE(boxes.texts().first(),
        QString("Error reading Combo1.ComProperty: Registry error (win error code: 2)"));
}

void TestSetupDialog::okWithTheSamePortReopensOnlyAGoneDevice_data()
{
    QTest::addColumn<bool>("unplugged");
    QTest::newRow("device still there") << false;
    QTest::newRow("board unplugged and plugged back in") << true;
}

void TestSetupDialog::okWithTheSamePortReopensOnlyAGoneDevice()
{
    QFETCH(bool, unplugged);
    // The board's name is a link, as the system's names for a board are: a board plugged back
    // in is a new device under the same name.
    QTemporaryDir dir;
    const QString name = dir.filePath("ttyACM0");
    auto first = std::make_unique<PtyController>();
    QVERIFY(QFile::link(first->path(), name));
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    ui.comPort->setPortName(name);
    window.setPortList([&] { return std::vector<serial::PortEntry> {{name.toStdString()}}; });
    ui.activateButton->click();
    rig.clock.advanceBy(100ms);
    QCOMPARE(first->takeBytes(), QByteArray("700"));

    PtyController second;
    if (unplugged) {
        first->unplug();
        QCOMPARE(errorsOf([&] { ui.resetButton->click(); }),
            QStringList {QString("WriteFile function failed (win error code: %1)").arg(EIO)});
        QVERIFY(ui.connectionLamp->isLit());
        QVERIFY(QFile::remove(name));
        QVERIFY(QFile::link(second.path(), name));
    }
    QList<bool> lamp;
    QObject listening; // gone before `lamp`, so the port's last close cannot reach it
    connect(ui.comPort, &ComPort::connectionChanged, &listening,
        [&](bool) { lamp.append(ui.connectionLamp->isLit()); });
    runDialog(window, [](const PortDialogControls &) {}); // "OK" with nothing changed
    QCOMPARE(lamp, (unplugged ? QList<bool> {false, true} : QList<bool>()));
    QCOMPARE(ui.comPort->portName(), name);
    QVERIFY(ui.redUpButton->isEnabled());

    ui.presetRedButton->click();
    PtyController &reached = unplugged ? second : *first;
    QCOMPARE(reached.takeBytes(), QByteArray("750")); // no "700" from the reopening
    QCOMPARE(reached.baudRate(), 9600);
}

void TestSetupDialog::oneUsbBoardIsPreselected_data()
{
    QTest::addColumn<bool>("presentListed");
    QTest::addColumn<int>("usbBoards");
    QTest::addColumn<QString>("selected"); // "present", a board's name, or nothing
    QTest::newRow("present port listed") << true << 1 << "present";
    QTest::newRow("one USB board") << false << 1 << "/dev/serial/by-id/usb-Board_0-if00";
    QTest::newRow("two USB boards") << false << 2 << "";
    QTest::newRow("no USB board") << false << 0 << "";
}

// The present port is selected when it is listed; when it is not, the one USB board is, so that
// "OK" takes the board; with several boards or none, nothing is chosen for the user.
void TestSetupDialog::oneUsbBoardIsPreselected()
{
    QFETCH(bool, presentListed);
    QFETCH(int, usbBoards);
    QFETCH(QString, selected);
    WindowRig rig;
    // A built-in port and a USB adapter without a stable name count as no board.
    std::vector<serial::PortEntry> ports {{"/dev/ttyS0", "serial8250"}, {"/dev/ttyUSB3", "FTDI"}};
    if (presentListed)
        ports.push_back({rig.board.path().toStdString()});
    for (int i = 0; i < usbBoards; ++i) {
        const std::string board = "/dev/serial/by-id/usb-Board_" + std::to_string(i) + "-if00";
        ports.push_back({board, "Arduino Uno", board});
    }
    rig.window->setPortList([&] { return ports; });
    QString shown = "none";
    runDialog(*rig.window,
        [&](const PortDialogControls &dialog) { shown = dialog.portBox->currentText(); });
    if (selected == "present")
        selected = rig.board.path();
    QCOMPARE(shown, selected);
    QCOMPARE(rig.ui.comPort->portName(), selected.isEmpty() ? rig.board.path() : selected);
}

// The dialog open while boards come and go: the list follows within a second; a selected port
// stays selected while it is listed, and one that goes leaves nothing selected, for good.
void TestSetupDialog::listFollowsPlugging()
{
    FakeSystem system;
    WindowRig rig;
    system.addUart("ttyS0", {});
    rig.window->setPortList(serial::listPorts);
    const QString uart = system.dev() + "/ttyS0";
    const QString uno = system.dev() + "/serial/by-id/usb-Arduino_Uno-if00";
    const QString mega = system.dev() + "/serial/by-id/usb-Arduino_Mega-if00";
    // No USB board yet, so no stable names' folder: udev makes it for the first board.
    QVERIFY(QDir(system.dev() + "/serial").removeRecursively());
    QPointer<PortWatcher> watcher;
    bool ran = false;
    runDialog(*rig.window, [&](const PortDialogControls &dialog) {
        QComboBox *box = dialog.portBox;
        watcher = dialog.dialog->findChild<PortWatcher *>();
        QVERIFY(watcher);
        QCOMPARE(entries(box), QStringList {uart});
        QCOMPARE(box->currentIndex(), -1);

        // The first board: listed, and selected, being the one board; its stable names' folder
        // is watched from then on.
        QVERIFY(QDir().mkpath(system.dev() + "/serial/by-id"));
        system.addUsbBoard("ttyACM0", "Arduino", "Arduino Uno", "usb-Arduino_Uno-if00", {});
        QTRY_COMPARE(entries(box), (QStringList {uno, uart}));
        QCOMPARE(box->currentText(), uno);
        QTRY_VERIFY(watchedFolders(*watcher).contains(system.dev() + "/serial/by-id"));
        QCOMPARE(box->itemData(0, Qt::ToolTipRole).toString(),
            "Arduino Uno (" + system.dev() + "/ttyACM0)");

        // The user picks the built-in port, and it stays picked when a second board comes.
        box->setCurrentIndex(1);
        system.addUsbBoard("ttyACM1", "Arduino", "Arduino Mega", "usb-Arduino_Mega-if00", {});
        QTRY_COMPARE(entries(box), (QStringList {mega, uno, uart}));
        QCOMPARE(box->currentText(), uart);

        // The Mega picked, the Uno pulled out: the Mega stays.
        box->setCurrentIndex(0);
        system.removeUsbBoard("ttyACM0", "usb-Arduino_Uno-if00");
        QTRY_COMPARE(entries(box), (QStringList {mega, uart}));
        QCOMPARE(box->currentText(), mega);

        // The Mega pulled out: nothing is selected, not the port that is left; and nothing is
        // chosen for the user after that, not even the one board plugged in again.
        system.removeUsbBoard("ttyACM1", "usb-Arduino_Mega-if00");
        QTRY_COMPARE(entries(box), QStringList {uart});
        QCOMPARE(box->currentIndex(), -1);
        system.addUsbBoard("ttyACM0", "Arduino", "Arduino Uno", "usb-Arduino_Uno-if00", {});
        QTRY_COMPARE(entries(box), (QStringList {uno, uart}));
        QCOMPARE(box->currentIndex(), -1);
        ran = true;
    });
    QVERIFY(ran);
    QCOMPARE(rig.ui.comPort->portName(), rig.board.path()); // "OK" with nothing selected
    // Nothing watches once the dialog has closed.
    QVERIFY(watcher.isNull());
}

// A virtual board started while the dialog is open appears; one that ends, or is killed and
// leaves its announcement behind, goes.
void TestSetupDialog::listFollowsVirtualBoards()
{
    FakeSystem system; // no serial ports
    WindowRig rig;
    const QString folder = QString::fromStdString(serial::announceFolder());
    QDir(folder).removeRecursively(); // the first board makes it
    // The first board's pseudo-terminal is there before the dialog: only its announcement is
    // news.
    auto first = std::make_unique<PtyController>();
    bool ran = false;
    runDialog(*rig.window, [&](const PortDialogControls &dialog) {
        QComboBox *box = dialog.portBox;
        QCOMPARE(entries(box), QStringList());
        auto started = std::make_unique<serial::PortAnnouncement>(
            folder.toStdString(), first->path().toStdString());
        const QString firstName = QString::fromStdString(started->name());
        QTRY_COMPARE(entries(box), QStringList {firstName});
        QTRY_VERIFY(watchedFolders(*dialog.dialog->findChild<PortWatcher *>()).contains(folder));
        started.reset(); // the board ends and takes its link away
        QTRY_COMPARE(entries(box), QStringList());

        // A board killed: its link stays, but its pseudo-terminal goes.
        PtyController second;
        serial::PortAnnouncement killed(folder.toStdString(), second.path().toStdString());
        QTRY_COMPARE(entries(box), QStringList {QString::fromStdString(killed.name())});
        first.reset();
        second.unplug();
        QTRY_COMPARE(entries(box), QStringList());
        ran = true;
    });
    QVERIFY(ran);
}

QTEST_MAIN(TestSetupDialog)
#include "tst_setup_dialog.moc"
