// "Seleccionar COM de Arduino": the port dialog driven through its lists, on the real window
// with pseudo-terminals as boards.
#include "flaky_device.h"
#include "modal_boxes.h"
#include "tcomsetupfrm.h"
#include "window_rig.h"

#include <QComboBox>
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

// Runs the dialog from its button; `choose` sets the lists, then "OK" (or "Cancel").
void runDialog(TForm1 &form, const std::function<void(TComSetupFrm &)> &choose, bool ok = true)
{
    ModalBoxes boxes([&](QWidget &modal) {
        if (auto *dialog = qobject_cast<TComSetupFrm *>(&modal)) {
            choose(*dialog);
            ok ? dialog->accept() : dialog->reject();
        } else {
            ModalBoxes::closeNormally(modal);
        }
    });
    form.Button1->click();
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
    void listsAndInitialSelections();
    void flowControlClassification_data();
    void flowControlClassification();
    void cancelChangesNothing();
    void flowControlStaysInForceAfterActivation();
    void baudRateOnAnOpenLinkAppliesAtOnce();
    void changeOfPortOnAnOpenLink();
    void newPortThatCannotBeOpened();
    void noPortSelectedEmptiesTheName();
    void refusedSettingOnAnOpenLink();
    void unreadablePortListShowsNoDialog();
    void okWithTheSamePortReopensOnlyAGoneDevice_data();
    void okWithTheSamePortReopensOnlyAGoneDevice();
};

void TestSetupDialog::listsAndInitialSelections()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    form.ComPort1->setPortList([&] {
        return std::vector<std::string>{"COM2", rig.board.path().toStdString(), "COM10"};
    });
    QStringList shown[6];
    int selected[6] = {};
    QString title;
    bool typeable = true;
    runDialog(form, [&](TComSetupFrm &dialog) {
        title = dialog.windowTitle();
        const QComboBox *lists[] = {dialog.Combo1, dialog.Combo2, dialog.Combo3,
                                    dialog.Combo4, dialog.Combo5, dialog.Combo6};
        for (int i = 0; i < 6; ++i) {
            shown[i] = entries(lists[i]);
            selected[i] = lists[i]->currentIndex();
            typeable = typeable && lists[i]->isEditable();
        }
    });
    QCOMPARE(title, QString("Setup"));
    QVERIFY(!typeable);
    QCOMPARE(shown[0], (QStringList{rig.board.path(), "COM10", "COM2"}));
    QCOMPARE(shown[1], (QStringList{"Custom", "110", "300", "600", "1200", "2400", "4800", "9600",
                                    "14400", "19200", "38400", "56000", "57600", "115200",
                                    "128000", "256000"}));
    QCOMPARE(shown[2], (QStringList{"5", "6", "7", "8"}));
    QCOMPARE(shown[3], (QStringList{"1", "1.5", "2"}));
    QCOMPARE(shown[4], (QStringList{"None", "Odd", "Even", "Mark", "Space"}));
    QCOMPARE(shown[5], (QStringList{"Hardware", "Software", "None", "Custom"}));
    // The port's values: its name, 9600, 8, 1, None, None.
    QCOMPARE((QList<int>(selected, selected + 6)), (QList<int>{0, 7, 3, 0, 0, 2}));
}

void TestSetupDialog::flowControlClassification_data()
{
    QTest::addColumn<int>("rts");
    QTest::addColumn<bool>("cts");
    QTest::addColumn<bool>("xonOut");
    QTest::addColumn<bool>("xonIn");
    QTest::addColumn<int>("shown");
    QTest::newRow("hardware") << int(rtsHandshake) << true << false << false << int(fcHardware);
    QTest::newRow("software") << int(rtsDisable) << false << true << true << int(fcSoftware);
    QTest::newRow("none") << int(rtsDisable) << false << false << false << int(fcNone);
    QTest::newRow("RTS on") << int(rtsEnable) << false << false << false << int(fcCustom);
    QTest::newRow("half XON/XOFF") << int(rtsDisable) << false << true << false << int(fcCustom);
    QTest::newRow("handshake with XON/XOFF") << int(rtsHandshake) << true << true << true
                                             << int(fcCustom);
}

void TestSetupDialog::flowControlClassification()
{
    QFETCH(int, rts);
    QFETCH(bool, cts);
    QFETCH(bool, xonOut);
    QFETCH(bool, xonIn);
    QFETCH(int, shown);
    TComFlowControl flow;
    flow.ControlRTS = TRTSFlowControl(rts);
    flow.OutCTSFlow = cts;
    flow.XonXoffOut = xonOut;
    flow.XonXoffIn = xonIn;
    QCOMPARE(int(TComSetupFrm::classify(flow)), shown);
    // "Custom" keeps whatever the settings were.
    QCOMPARE(TComSetupFrm::withFlowControl(flow, fcCustom), flow);
}

void TestSetupDialog::cancelChangesNothing()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    form.ComPort1->setPortList([] { return std::vector<std::string>{"COM3"}; });
    const LineSettings before = form.ComPort1->Settings();
    runDialog(
        form,
        [](TComSetupFrm &dialog) {
            for (QComboBox *list : {dialog.Combo1, dialog.Combo2, dialog.Combo3, dialog.Combo4,
                                    dialog.Combo5, dialog.Combo6})
                list->setCurrentIndex(0);
        },
        false);
    QCOMPARE(form.ComPort1->Port(), rig.board.path());
    QVERIFY(form.ComPort1->Settings() == before);
}

void TestSetupDialog::flowControlStaysInForceAfterActivation()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    form.ComPort1->setPortList([&] { return std::vector<std::string>{rig.board.path().toStdString()}; });
    const auto choose = [&](TFlowControl flow) {
        runDialog(form, [flow](TComSetupFrm &dialog) { dialog.Combo6->setCurrentIndex(flow); });
    };
    const auto flags = [&] {
        const termios line = rig.board.settings();
        return QList<bool>{bool(line.c_cflag & CRTSCTS), bool(line.c_iflag & IXON),
                           bool(line.c_iflag & IXOFF)};
    };

    choose(fcHardware); // on a closed link: stored for the open
    QCOMPARE(rig.activate(), QByteArray("700"));
    QCOMPARE(flags(), (QList<bool>{true, false, false}));
    choose(fcSoftware); // on the open link: at once
    QCOMPARE(flags(), (QList<bool>{false, true, true}));
    form.Button2->click();
    rig.clock.advanceBy(100ms);
    QCOMPARE(flags(), (QList<bool>{false, true, true}));
    choose(fcNone);
    QCOMPARE(flags(), (QList<bool>{false, false, false}));
}

void TestSetupDialog::baudRateOnAnOpenLinkAppliesAtOnce()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    form.ComPort1->setPortList([&] { return std::vector<std::string>{rig.board.path().toStdString()}; });
    rig.activate();
    runDialog(form, [](TComSetupFrm &dialog) { dialog.Combo2->setCurrentText("115200"); });
    QCOMPARE(rig.board.baudRate(), 115200);
    form.Button2->click();
    QCOMPARE(rig.board.baudRate(), 9600);
}

void TestSetupDialog::changeOfPortOnAnOpenLink()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    PtyController second;
    form.ComPort1->setPortList([&] {
        return std::vector<std::string>{rig.board.path().toStdString(),
                                        second.path().toStdString()};
    });
    rig.activate();
    QList<bool> lamp;
    QObject listening; // gone before `lamp`, so the port's last close cannot reach it
    connect(form.ComPort1, &TComPort::connectionChanged, &listening,
            [&](bool) { lamp.append(form.ComLed1->isLit()); });
    runDialog(form, [&](TComSetupFrm &dialog) {
        dialog.Combo1->setCurrentText(second.path());
        dialog.Combo2->setCurrentText("57600");
    });
    QCOMPARE(lamp, (QList<bool>{false, true}));
    QCOMPARE(second.baudRate(), 57600);
    QCOMPARE(second.takeBytes(), QByteArray()); // no "700" on a change of port
    QVERIFY(form.Button3->isEnabled());
    form.Button17->click();
    QCOMPARE(second.takeBytes(), QByteArray("999"));
    QCOMPARE(rig.board.takeBytes(), QByteArray());
}

void TestSetupDialog::newPortThatCannotBeOpened()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    PtyController later;
    QTemporaryDir dir;
    const QString link = dir.filePath("board");
    form.ComPort1->setPortList([&] {
        return std::vector<std::string>{rig.board.path().toStdString(), link.toStdString()};
    });
    rig.activate();

    QStringList errors;
    {
        ModalBoxes boxes([&](QWidget &modal) {
            if (auto *dialog = qobject_cast<TComSetupFrm *>(&modal)) {
                dialog->Combo1->setCurrentText(link);
                dialog->Combo2->setCurrentText("115200");
                dialog->accept();
            } else {
                ModalBoxes::closeNormally(modal);
            }
        });
        form.Button1->click();
        errors = boxes.texts();
    }
    QCOMPARE(errors.size(), 2); // the dialog, then the error
    QCOMPARE(errors.last(), QString("Unable to open com port (win error code: %1)").arg(ENOENT));
    QVERIFY(!form.ComPort1->Connected());
    QVERIFY(!form.ComLed1->isLit());
    QCOMPARE(form.ComPort1->Port(), link);
    QCOMPARE(form.ComPort1->BaudRate(), br9600); // the selections after the port were not applied

    // The board turns up: "Activar" opens the new port with its settings.
    QVERIFY(QFile::link(later.path(), link));
    QCOMPARE(errorsOf([&] { form.Button2->click(); }), QStringList());
    rig.clock.advanceBy(100ms);
    QCOMPARE(later.takeBytes(), QByteArray("700"));
    QCOMPARE(later.baudRate(), 9600);
}

void TestSetupDialog::noPortSelectedEmptiesTheName()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    form.ComPort1->SetPort("COM1");
    form.ComPort1->setPortList([] { return std::vector<std::string>{"/dev/ttyUSB7"}; });
    int initial = 0;
    runDialog(form, [&](TComSetupFrm &dialog) { initial = dialog.Combo1->currentIndex(); });
    QCOMPARE(initial, -1);
    QCOMPARE(form.ComPort1->Port(), QString());
    QCOMPARE(errorsOf([&] { form.Button2->click(); }),
             QStringList{"Unable to open com port (win error code: 2)"});
}

void TestSetupDialog::refusedSettingOnAnOpenLink()
{
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &board = *device;
    WindowRig rig(std::move(device));
    TForm1 &form = *rig.form;
    form.ComPort1->setPortList([&] { return std::vector<std::string>{rig.board.path().toStdString()}; });
    rig.activate();
    board.failOn(serial::Operation::SetLineSettings, EINVAL);
    QStringList errors;
    {
        ModalBoxes boxes([&](QWidget &modal) {
            if (auto *dialog = qobject_cast<TComSetupFrm *>(&modal)) {
                dialog->Combo2->setCurrentText("38400");
                dialog->Combo4->setCurrentText("2");
                dialog->accept();
            } else {
                ModalBoxes::closeNormally(modal);
            }
        });
        const int before = board.lineSettingsWritten();
        form.Button1->click();
        QCOMPARE(board.lineSettingsWritten(), before + 1); // written once, at the end
        errors = boxes.texts();
    }
    QCOMPARE(errors.last(), QString("SetCommState function failed (win error code: %1)").arg(EINVAL));
    QVERIFY(form.ComPort1->Connected());
    QCOMPARE(form.ComPort1->BaudRate(), br38400);
    QCOMPARE(form.ComPort1->StopBits(), sbTwoStopBits);
}

void TestSetupDialog::unreadablePortListShowsNoDialog()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    form.ComPort1->setPortList([]() -> std::vector<std::string> {
        throw serial::SerialError(serial::Operation::ListPorts, ENOENT);
    });
    ModalBoxes boxes;
    form.Button1->click();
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
    TForm1 &form = *rig.form;
    form.ComPort1->SetPort(name);
    form.ComPort1->setPortList([&] { return std::vector<std::string>{name.toStdString()}; });
    form.Button2->click();
    rig.clock.advanceBy(100ms);
    QCOMPARE(first->takeBytes(), QByteArray("700"));

    PtyController second;
    if (unplugged) {
        first->unplug();
        QCOMPARE(errorsOf([&] { form.Button17->click(); }),
                 QStringList{QString("WriteFile function failed (win error code: %1)").arg(EIO)});
        QVERIFY(form.ComLed1->isLit());
        QVERIFY(QFile::remove(name));
        QVERIFY(QFile::link(second.path(), name));
    }
    QList<bool> lamp;
    QObject listening; // gone before `lamp`, so the port's last close cannot reach it
    connect(form.ComPort1, &TComPort::connectionChanged, &listening,
            [&](bool) { lamp.append(form.ComLed1->isLit()); });
    runDialog(form, [](TComSetupFrm &) {}); // "OK" with nothing changed
    QCOMPARE(lamp, (unplugged ? QList<bool>{false, true} : QList<bool>()));
    QCOMPARE(form.ComPort1->Port(), name);
    QVERIFY(form.Button3->isEnabled());

    form.Button10->click();
    PtyController &reached = unplugged ? second : *first;
    QCOMPARE(reached.takeBytes(), QByteArray("750")); // no "700" from the reopening
    QCOMPARE(reached.baudRate(), 9600);
}

QTEST_MAIN(TestSetupDialog)
#include "tst_setup_dialog.moc"
