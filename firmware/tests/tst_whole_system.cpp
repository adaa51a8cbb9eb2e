// The whole system: the program's real window, on the virtual clock, writes through a
// pseudo-terminal to the real firmware image on a simulated board; the light read back from the
// PWM outputs through the brightness curve shows the window's colour panel.

#include "sim_board.h"
#include "window_rig.h"

#include <QtTest>

using namespace std::chrono_literals;

class TestWholeSystem : public QObject
{
    Q_OBJECT

private slots:
    void lightMatchesTheColourPanel();
};

void TestWholeSystem::lightMatchesTheColourPanel()
{
    SimBoard board(LATAS_FIRMWARE_ELF);
    QVERIFY(board.loaded());
    WindowRig rig;
    const WindowControls &ui = rig.ui;

    // The bytes the program wrote reach the board at 9600 baud; then the light is read back.
    const auto lightShown = [&] {
        board.send(rig.board.takeBytes());
        board.runMs(2);
        const Rgb light = board.levels();
        return QColor(light.red, light.green, light.blue);
    };

    board.send(rig.activate());
    QCOMPARE(ui.mixPanel->color(), QColor(Qt::black));
    QCOMPARE(lightShown(), ui.mixPanel->color());

    const struct
    {
        const char *name;
        QList<Button *> clicks;
    } runs[] = {
        {"red preset", {ui.presetRedButton}},
        {"red down three times", {ui.redDownButton, ui.redDownButton, ui.redDownButton}},
        {"green and blue up", {ui.greenUpButton, ui.greenUpButton, ui.blueUpButton}},
        {"white, then a step of each down",
            {ui.presetWhiteButton, ui.redDownButton, ui.greenDownButton, ui.blueDownButton}},
        {"red up at 255 and 250", {ui.redUpButton, ui.redUpButton, ui.redUpButton}},
        {"aqua, green down to 0 and past it",
            QList<Button *> {ui.presetAquaButton} + QList<Button *>(53, ui.greenDownButton)},
        {"blue preset, steps up from 0",
            {ui.presetBlueButton, ui.redUpButton, ui.greenUpButton, ui.greenUpButton}},
        {"fuchsia", {ui.presetFuchsiaButton}},
        {"yellow, blue up", {ui.presetYellowButton, ui.blueUpButton, ui.blueUpButton}},
        {"green preset", {ui.presetGreenButton}},
        {"black", {ui.presetBlackButton}},
    };
    for (const auto &run : runs) {
        for (Button *button : run.clicks)
            button->click();
        QVERIFY2(lightShown() == ui.mixPanel->color(),
            qPrintable(QString("%1: light %2, panel %3")
                           .arg(run.name, lightShown().name(), ui.mixPanel->color().name())));
    }

    // "Resetear" puts the board back to its power-on state.
    ui.presetWhiteButton->click();
    ui.resetButton->click();
    QCOMPARE(lightShown(), QColor(Qt::black));
}

QTEST_MAIN(TestWholeSystem)

#include "tst_whole_system.moc"
