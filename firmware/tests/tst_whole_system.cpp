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
    MainWindow &window = *rig.window;

    // The bytes the program wrote reach the board at 9600 baud; then the light is read back.
    const auto lightShown = [&] {
        board.send(rig.board.takeBytes());
        board.runMs(2);
        const Rgb light = board.levels();
        return QColor(light.red, light.green, light.blue);
    };

    board.send(rig.activate());
    QCOMPARE(window.mixPanel->color(), QColor(Qt::black));
    QCOMPARE(lightShown(), window.mixPanel->color());

    const struct
    {
        const char *name;
        QList<Button *> clicks;
    } runs[] = {
        {"red preset", {window.presetRedButton}},
        {"red down three times",
            {window.redDownButton, window.redDownButton, window.redDownButton}},
        {"green and blue up", {window.greenUpButton, window.greenUpButton, window.blueUpButton}},
        {"white, then a step of each down",
            {window.presetWhiteButton, window.redDownButton, window.greenDownButton,
                window.blueDownButton}},
        {"red up at 255 and 250", {window.redUpButton, window.redUpButton, window.redUpButton}},
        {"aqua, green down to 0 and past it",
            QList<Button *> {window.presetAquaButton}
                + QList<Button *>(53, window.greenDownButton)},
        {"blue preset, steps up from 0",
            {window.presetBlueButton, window.redUpButton, window.greenUpButton,
                window.greenUpButton}},
        {"fuchsia", {window.presetFuchsiaButton}},
        {"yellow, blue up", {window.presetYellowButton, window.blueUpButton, window.blueUpButton}},
        {"green preset", {window.presetGreenButton}},
        {"black", {window.presetBlackButton}},
    };
    for (const auto &run : runs) {
        for (Button *button : run.clicks)
            button->click();
        QVERIFY2(lightShown() == window.mixPanel->color(),
            qPrintable(QString("%1: light %2, panel %3")
                           .arg(run.name, lightShown().name(), window.mixPanel->color().name())));
    }

    // "Resetear" puts the board back to its power-on state.
    window.presetWhiteButton->click();
    window.resetButton->click();
    QCOMPARE(lightShown(), QColor(Qt::black));
}

QTEST_MAIN(TestWholeSystem)

#include "tst_whole_system.moc"
