// Several cans from one window: each channel's board gets the codes of the controls pressed while
// it is selected, each can steps from its own levels and runs its own PC sequence, the window
// shows the shown can, and a failure of one can names it and holds back no other.
#include "busy_clock.h"
#include "cans_rig.h"
#include "com_port.h"
#include "error_box.h"
#include "modal_boxes.h"
#include "port_dialog.h"

#include <QComboBox>
#include <QtTest>

using namespace std::chrono_literals;

class TestSeveralCans : public QObject
{
    Q_OBJECT

private slots:
    void pressActsOnTheSelectedCansWithABoard_data();
    void pressActsOnTheSelectedCansWithABoard();
    void activateOnASelection();
    void aChannelWithoutABoard();
    void pcSequencesStartedOnDifferentSelections();
    void pcSequencePressStopsWhereTheShownLampIsLit();
    void theWindowShowsTheShownCan();
    void picturesSelectAndShow();
    void keyboardSelectsChannels();
    void failuresNameTheirChannelAndHoldBackNoOther();
    void portOfAnotherChannelIsRefused();
    void aStalledCanCostsTheOthersNothing_data();
    void aStalledCanCostsTheOthersNothing();
};

namespace {

using Levels = QStringList; // red, green, blue as texts

void setLevels(Can &can, const Levels &levels)
{
    for (int colour = 0; colour < 3; ++colour)
        can.setLevelText(colour, levels[colour]);
}

Levels levelsOf(const Can &can)
{
    return {can.levelText(0), can.levelText(1), can.levelText(2)};
}

} // namespace

void TestSeveralCans::pressActsOnTheSelectedCansWithABoard_data()
{
    QTest::addColumn<int>("boards");
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<int>("control");
    QTest::addColumn<QList<Levels>>("before");
    QTest::addColumn<QList<QByteArray>>("bytes");
    QTest::addColumn<QList<Levels>>("after");

    const Levels zero {"0", "0", "0"};
    const QList<Levels> zeros {zero, zero, zero, zero};
    QTest::newRow("one can, a preset") << 1 << QList<int> {1} << int(Control::PresetRed) << zeros
                                       << QList<QByteArray> {"750", "", "", ""}
                                       << QList<Levels> {{"255", "0", "0"}, zero, zero, zero};
    QTest::newRow("two cans, a preset on both")
        << 2 << QList<int> {1, 2} << int(Control::PresetFuchsia) << zeros
        << QList<QByteArray> {"145", "145", "", ""}
        << QList<Levels> {{"255", "0", "255"}, {"255", "0", "255"}, zero, zero};
    QTest::newRow("two cans, a preset on the second alone")
        << 2 << QList<int> {2} << int(Control::PresetAqua) << zeros
        << QList<QByteArray> {"", "155", "", ""}
        << QList<Levels> {zero, {"0", "255", "255"}, zero, zero};
    QTest::newRow("four cans, each steps from its own levels")
        << 4 << QList<int> {1, 2, 3, 4} << int(Control::RedUp)
        << QList<Levels> {{"100", "0", "0"}, {"250", "5", "5"}, {"245", "0", "0"}, zero}
        << QList<QByteArray> {"111", "", "111", "111"}
        << QList<Levels> {{"105", "0", "0"}, {"250", "5", "5"}, {"250", "0", "0"}, {"5", "0", "0"}};
    QTest::newRow("four cans, a step down where it can go")
        << 4 << QList<int> {2, 4} << int(Control::BlueDown)
        << QList<Levels> {{"0", "0", "10"}, {"0", "0", "0"}, {"0", "0", "10"}, {"0", "0", "5"}}
        << QList<QByteArray> {"", "", "", "666"}
        << QList<Levels> {{"0", "0", "10"}, {"0", "0", "0"}, {"0", "0", "10"}, {"0", "0", "0"}};
    QTest::newRow("two cans and one without a board")
        << 2 << QList<int> {1, 2, 3} << int(Control::Sequence3) << zeros
        << QList<QByteArray> {"140", "140", "", ""} << zeros;
    QTest::newRow("four cans, reset") << 4 << QList<int> {1, 3} << int(Control::Reset) << zeros
                                      << QList<QByteArray> {"999", "", "999", ""} << zeros;
}

void TestSeveralCans::pressActsOnTheSelectedCansWithABoard()
{
    QFETCH(int, boards);
    QFETCH(QList<int>, selection);
    QFETCH(int, control);
    QFETCH(QList<Levels>, before);
    QFETCH(QList<QByteArray>, bytes);
    QFETCH(QList<Levels>, after);
    CansRig rig(boards);
    rig.activateAll();
    for (int number = 1; number <= Channels::kCount; ++number)
        setLevels(rig.can(number), before[number - 1]);
    rig.channels->show(selection.front());
    for (int number : selection.mid(1))
        rig.channels->toggleSelected(number);

    ModalBoxes boxes;
    ErrorBox::guard([&] { rig.channels->press(Control(control)); });
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(rig.takeBytes(), bytes);
    for (int number = 1; number <= Channels::kCount; ++number)
        QCOMPARE(levelsOf(rig.can(number)), after[number - 1]);
}

// "Activar" on two selected channels opens both ports and unlocks both cans 100 ms later, each
// with its own "700"; the third board, not selected, stays closed.
void TestSeveralCans::activateOnASelection()
{
    CansRig rig(3);
    rig.channels->show(1);
    rig.channels->toggleSelected(2);
    rig.ui.activateButton->click();
    QVERIFY(rig.can(1).port().isOpen());
    QVERIFY(rig.can(2).port().isOpen());
    QVERIFY(!rig.can(3).port().isOpen());
    rig.clock.advanceBy(99ms);
    QCOMPARE(rig.takeBytes(), (QList<QByteArray> {"", "", "", ""}));
    rig.clock.advanceBy(1ms);
    QCOMPARE(rig.takeBytes(), (QList<QByteArray> {"700", "700", "", ""}));
    QVERIFY(rig.can(1).isUnlocked());
    QVERIFY(rig.can(2).isUnlocked());
    QVERIFY(!rig.can(3).isUnlocked());
}

// A channel without a board can be shown, its locked buttons locked; pressed alone it says that
// it has no board, and its port can be chosen.
void TestSeveralCans::aChannelWithoutABoard()
{
    CansRig rig(1);
    rig.activateAll();
    rig.channels->show(3);
    QVERIFY(!rig.ui.presetRedButton->isEnabled());
    QVERIFY(!rig.ui.connectionLamp->isLit());
    QVERIFY(rig.ui.presetWhiteButton->isEnabled());

    ModalBoxes boxes;
    rig.ui.presetWhiteButton->click();
    rig.ui.activateButton->click();
    QCOMPARE(boxes.texts(), QStringList({"Canal 3: no tiene placa.", "Canal 3: no tiene placa."}));
    QCOMPARE(boxes.records().front().informativeText,
        QStringLiteral("Elija su puerto con «Seleccionar COM de Arduino»."));
    QCOMPARE(rig.takeBytes(), (QList<QByteArray> {"", "", "", ""}));
    QCOMPARE(levelsOf(rig.can(3)), (Levels {"0", "0", "0"}));
}

// Each can runs its own PC sequence on its own timeline: started on channel 1 at 0 and on
// channels 2 and 3 at 300 ms, stopped on channel 1 alone at 1000 ms.
void TestSeveralCans::pcSequencesStartedOnDifferentSelections()
{
    CansRig rig(3);
    rig.activateAll();
    QMap<int, QList<std::pair<int, QByteArray>>> codes; // channel -> (ms, code)
    const auto collect = [&] {
        const QList<QByteArray> bytes = rig.takeBytes();
        for (int number = 1; number <= 3; ++number) {
            for (qsizetype at = 0; at < bytes[number - 1].size(); at += 3)
                codes[number].append({int(rig.clock.now().count()), bytes[number - 1].mid(at, 3)});
        }
    };
    const int start = int(rig.clock.now().count());
    rig.channels->show(1);
    rig.ui.pcSequenceButton->click();
    collect();
    rig.clock.advanceBy(300ms);
    rig.channels->show(2);
    rig.channels->toggleSelected(3);
    rig.ui.pcSequenceButton->click();
    collect();
    for (int ms = 300; ms < 1000; ms += 100) {
        rig.clock.advanceBy(100ms);
        collect();
    }
    rig.channels->show(1);
    rig.ui.pcSequenceButton->click(); // stops channel 1 only
    collect();
    for (int ms = 1000; ms < 6000; ms += 100) {
        rig.clock.advanceBy(100ms);
        collect();
    }
    const auto at = [start](int ms, const char *code) {
        return std::pair<int, QByteArray> {start + ms, code};
    };
    QCOMPARE(codes[1],
        (QList<std::pair<int, QByteArray>> {at(0, "700"), at(800, "700"), at(1000, "700"),
            at(1600, "750"), at(1800, "700"), at(2400, "800"), at(2600, "750"), at(3200, "850"),
            at(3400, "800"), at(4200, "850")}));
    const QList<std::pair<int, QByteArray>> lit {at(300, "700"), at(1100, "700"), at(1900, "750"),
        at(2700, "800"), at(3500, "850"), at(4300, "700"), at(5100, "750"), at(5900, "800")};
    QCOMPARE(codes[2], lit);
    QCOMPARE(codes[3], lit);
    QVERIFY(!rig.can(1).isPcSequenceLit());
    QVERIFY(rig.can(2).isPcSequenceLit());
}

// On a selection whose lamps differ, "Secuencia PC1" goes by the shown can's lamp: lit, it stops
// the cans whose lamp is lit and leaves the others alone.
void TestSeveralCans::pcSequencePressStopsWhereTheShownLampIsLit()
{
    CansRig rig(2);
    rig.activateAll();
    rig.channels->show(1);
    rig.ui.pcSequenceButton->click();
    rig.channels->toggleSelected(2); // shows channel 2, whose lamp is dark
    QVERIFY(!rig.ui.pcSequenceLamp->isLit());
    rig.ui.pcSequenceButton->click(); // starts channel 2 only
    QVERIFY(rig.can(1).isPcSequenceLit());
    QVERIFY(rig.can(2).isPcSequenceLit());
    QVERIFY(rig.ui.pcSequenceLamp->isLit());
    rig.ui.pcSequenceButton->click(); // both lit now: stops both
    QVERIFY(!rig.can(1).isPcSequenceLit());
    QVERIFY(!rig.can(2).isPcSequenceLit());
}

// The level boxes, "Color Resultante", the lamps and the locked buttons are the shown can's; a
// level typed is the shown can's alone.
void TestSeveralCans::theWindowShowsTheShownCan()
{
    CansRig rig(2);
    const WindowControls &ui = rig.ui;
    const QColor unset = ui.mixPanel->color();
    rig.channels->show(1);
    ui.activateButton->click();
    rig.clock.advanceBy(100ms);
    ui.presetYellowButton->click();
    ui.pcSequenceButton->click();
    ui.redLevelEdit->setText(QStringLiteral("12"));

    rig.channels->show(2);
    QCOMPARE(ui.redLevelEdit->text(), QStringLiteral("0"));
    QCOMPARE(ui.mixPanel->color(), unset);
    QVERIFY(!ui.connectionLamp->isLit());
    QVERIFY(!ui.pcSequenceLamp->isLit());
    QVERIFY(!ui.redUpButton->isEnabled());
    ui.blueLevelEdit->setText(QStringLiteral("40"));

    rig.channels->show(1);
    QCOMPARE((QStringList {
                 ui.redLevelEdit->text(), ui.greenLevelEdit->text(), ui.blueLevelEdit->text()}),
        (QStringList {"12", "0", "0"})); // the PC sequence's black, then the typed red
    QCOMPARE(ui.mixPanel->color(), QColor(Qt::black));
    QVERIFY(ui.connectionLamp->isLit());
    QVERIFY(ui.pcSequenceLamp->isLit());
    QVERIFY(ui.redUpButton->isEnabled());
    QCOMPARE(levelsOf(rig.can(2)), (Levels {"0", "0", "40"}));
}

// A click on a picture shows its channel alone; a Ctrl+click adds it to the selection or takes it
// out. The pictures show the boards, the colours, the selection and the shown channel.
void TestSeveralCans::picturesSelectAndShow()
{
    CansRig rig(2);
    const WindowControls &ui = rig.ui;
    QVERIFY(!ui.channelPicture1->greyscale());
    QVERIFY(!ui.channelPicture2->greyscale());
    QVERIFY(ui.channelPicture3->greyscale());
    QVERIFY(ui.channelPicture1->isFramed() && ui.channelPicture1->isMarked());
    QVERIFY(!ui.channelPicture2->isFramed() && !ui.channelPicture2->isMarked());

    QTest::mouseClick(ui.channelPicture2, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(rig.channels->selection(), (std::vector<int> {1, 2}));
    QCOMPARE(rig.channels->shown(), 2);
    QVERIFY(ui.channelPicture1->isFramed() && !ui.channelPicture1->isMarked());
    QVERIFY(ui.channelPicture2->isFramed() && ui.channelPicture2->isMarked());

    QTest::mouseClick(ui.channelPicture2, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(rig.channels->selection(), (std::vector<int> {1}));
    QCOMPARE(rig.channels->shown(), 1);
    QTest::mouseClick(ui.channelPicture1, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(rig.channels->selection(), (std::vector<int> {1})); // the last one stays

    QTest::mouseClick(ui.channelPicture4, Qt::LeftButton);
    QCOMPARE(rig.channels->selection(), (std::vector<int> {4}));
    QCOMPARE(rig.channels->shown(), 4);

    rig.activateAll();
    rig.channels->show(2);
    ui.presetRedButton->click();
    QCOMPARE(ui.channelPicture2->band(), QColor(Qt::red));
    QVERIFY(!ui.channelPicture1->band().isValid() || ui.channelPicture1->band() == Qt::black);
    QVERIFY(!ui.channelPicture3->band().isValid());
    QCOMPARE(ui.channelPicture2->accessibleDescription(),
        QStringLiteral("Placa en %1; color: Rojo; mostrado; seleccionado")
            .arg(rig.board(2).path()));
}

// Ctrl+N shows channel N alone, Ctrl+Shift+N adds it or takes it out, Ctrl+0 selects every
// channel with a board.
void TestSeveralCans::keyboardSelectsChannels()
{
    CansRig rig(3);
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    QTest::keyClick(rig.window.get(), Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(rig.channels->selection(), (std::vector<int> {3}));
    QTest::keyClick(rig.window.get(), Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(rig.channels->selection(), (std::vector<int> {1, 3}));
    QCOMPARE(rig.channels->shown(), 1);
    QTest::keyClick(rig.window.get(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(rig.channels->selection(), (std::vector<int> {1, 2, 3}));
    QTest::keyClick(rig.window.get(), Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(rig.channels->selection(), (std::vector<int> {4}));
}

// With two boards a failure names its channel; a can that fails leaves the others their codes,
// and several failures of one press come as one box.
void TestSeveralCans::failuresNameTheirChannelAndHoldBackNoOther()
{
    CansRig rig(3);
    rig.activateAll();
    rig.channels->selectAll();
    rig.board(2).unplug();
    QList<int> counted;
    ModalBoxes boxes([&](QWidget &box) {
        counted.append(ModalBoxes::failuresCountedIn(box));
        ModalBoxes::closeNormally(box);
    });
    rig.ui.presetGreenButton->click();
    QCOMPARE(boxes.texts(), QStringList {"Canal 2: WriteFile function failed (win error code: 5)"});
    QCOMPARE(rig.takeBytes(), (QList<QByteArray> {"800", "", "800", ""}));

    rig.board(3).unplug();
    rig.ui.sequence2Button->click();
    QCOMPARE(boxes.texts(),
        QStringList({"Canal 2: WriteFile function failed (win error code: 5)",
            "Canal 2: WriteFile function failed (win error code: 5)"}));
    QCOMPARE(counted, (QList<int> {0, 1})); // channel 3's failure counted under channel 2's
    QVERIFY(boxes.records().back().informativeText.contains(
        "Canal 3: WriteFile function failed (win error code: 5)"));
    QCOMPARE(rig.takeBytes(), (QList<QByteArray> {"135", "", "", ""}));
}

// The port dialog of channel 2 refuses channel 1's port, naming it, and stays open.
void TestSeveralCans::portOfAnotherChannelIsRefused()
{
    CansRig rig(1);
    PtyController second;
    rig.window->setPortList([&] {
        return std::vector<serial::PortEntry> {
            {rig.board(1).path().toStdString()}, {second.path().toStdString()}};
    });
    rig.channels->show(2);
    QStringList refusals;
    int dialogs = 0;
    ModalBoxes boxes([&](QWidget &modal) {
        if (auto *dialog = qobject_cast<PortDialog *>(&modal)) {
            PortDialogControls controls(*dialog);
            // First channel 1's port, then the free one.
            controls.portBox->setCurrentIndex(
                controls.portBox->findData(dialogs++ == 0 ? rig.board(1).path() : second.path()));
            dialog->accept();
            if (dialog->isVisible()) {
                controls.portBox->setCurrentIndex(controls.portBox->findData(second.path()));
                dialog->accept();
            }
            return;
        }
        refusals.append(static_cast<QMessageBox &>(modal).text());
        ModalBoxes::closeNormally(modal);
    });
    rig.ui.selectPortButton->click();
    QCOMPARE(refusals,
        QStringList {QStringLiteral("El puerto %1 ya es el del canal 1. Elija otro puerto para "
                                    "el canal 2.")
                         .arg(rig.board(1).path())});
    QCOMPARE(rig.can(2).port().portName(), second.path());
    QVERIFY(!rig.ui.channelPicture2->greyscale());
}

void TestSeveralCans::aStalledCanCostsTheOthersNothing_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::newRow("reader stopped") << "reader stopped";
    QTest::newRow("XOFF from the board") << "xoff";
    QTest::newRow("unplugged") << "unplugged";
}

// Channel 2's board stops taking codes (or goes) while the PC sequence runs on three cans: the
// other two keep their timeline to the millisecond, the window never waits on a line, channel 2's
// failure is boxed once under its name, and what it kept comes out whole once its line is free.
void TestSeveralCans::aStalledCanCostsTheOthersNothing()
{
    QFETCH(QString, trouble);
    CansRig rig(3);
    rig.activateAll();
    if (trouble == "xoff") {
        ComPort &port = rig.can(2).port();
        port.setFlowControl(withFlowControl(port.flowControl(), SoftwareFlow));
    }
    rig.channels->selectAll();
    rig.ui.pcSequenceButton->click();
    QCOMPARE(rig.takeBytes(), (QList<QByteArray> {"700", "700", "700", ""}));
    const int start = int(rig.clock.now().count());
    if (trouble == "reader stopped")
        rig.board(2).stopReading();
    else if (trouble == "xoff")
        rig.board(2).sendToProgram("\x13");
    else
        rig.board(2).unplug();

    ModalBoxes boxes;
    BusyClock busy;
    QMap<int, QList<int>> times; // channel -> when each code came
    QMap<int, QByteArray> codes;
    for (int ms = 100; ms <= 12000; ms += 100) {
        busy.measure([&] { rig.clock.advanceBy(100ms); });
        for (int channel : {1, 3}) {
            const QByteArray bytes = rig.board(channel).takeBytes();
            for (qsizetype at = 0; at < bytes.size(); at += 3)
                times[channel].append(int(rig.clock.now().count()) - start);
            codes[channel] += bytes;
        }
    }
    QList<int> grid;
    for (int ms = 800; ms <= 12000; ms += 800)
        grid.append(ms);
    const QByteArray cycle = "700750800850";
    QByteArray expected;
    for (qsizetype step = 0; step < grid.size(); ++step)
        expected += cycle.mid((step % 4) * 3, 3);
    for (int channel : {1, 3}) {
        QCOMPARE(times[channel], grid);
        QCOMPARE(codes[channel], expected);
    }
    QVERIFY2(busy.longestMs() < 50, qPrintable(QString("%1 ms").arg(busy.longestMs())));
    QCOMPARE(boxes.records().size(), 1);
    QVERIFY2(boxes.texts().front().startsWith("Canal 2: WriteFile function failed"),
        qPrintable(boxes.texts().front()));

    if (trouble == "unplugged")
        return;
    QByteArray line = rig.board(2).takeBytes();
    if (trouble == "xoff")
        rig.board(2).sendToProgram("\x11");
    // What waited goes as the line takes it, and the retrying step goes through.
    for (int step = 0; step < 20; ++step) {
        rig.clock.advanceBy(100ms);
        QTest::qWait(10);
        line += rig.board(2).takeBytes();
    }
    line.replace('.', ""); // what stopped the reader
    QCOMPARE(line.size() % 3, 0);
    for (qsizetype at = 0; at < line.size(); at += 3)
        QVERIFY2(cycle.contains(line.mid(at, 3)) && line.mid(at, 3).size() == 3,
            line.mid(std::max<qsizetype>(0, at - 6), 15));
    QVERIFY(!line.isEmpty());
}

QTEST_MAIN(TestSeveralCans)
#include "tst_several_cans.moc"
