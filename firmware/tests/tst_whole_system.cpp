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
    TForm1 &form = *rig.form;

    // The bytes the program wrote reach the board at 9600 baud; then the light is read back.
    const auto lightShown = [&] {
        board.send(rig.board.takeBytes());
        board.runMs(2);
        const Rgb light = board.levels();
        return QColor(light.red, light.green, light.blue);
    };

    board.send(rig.activate());
    QCOMPARE(form.Panel2->color(), QColor(Qt::black));
    QCOMPARE(lightShown(), form.Panel2->color());

    const struct
    {
        const char *name;
        QList<TButton *> clicks;
    } runs[] = {
        {"red preset", {form.Button10}},
        {"red down three times", {form.Button4, form.Button4, form.Button4}},
        {"green and blue up", {form.Button5, form.Button5, form.Button7}},
        {"white, then a step of each down", {form.Button13, form.Button4, form.Button6, form.Button8}},
        {"red up at 255 and 250", {form.Button3, form.Button3, form.Button3}},
        {"aqua, green down to 0 and past it",
         QList<TButton *>{form.Button20} + QList<TButton *>(53, form.Button6)},
        {"blue preset, steps up from 0", {form.Button12, form.Button3, form.Button5, form.Button5}},
        {"fuchsia", {form.Button18}},
        {"yellow, blue up", {form.Button19, form.Button7, form.Button7}},
        {"green preset", {form.Button11}},
        {"black", {form.Button9}},
    };
    for (const auto &run : runs) {
        for (TButton *button : run.clicks)
            button->click();
        QVERIFY2(lightShown() == form.Panel2->color(),
                 qPrintable(QString("%1: light %2, panel %3")
                                .arg(run.name, lightShown().name(), form.Panel2->color().name())));
    }

    // "Reiniciar" puts the board back to its power-on state.
    form.Button13->click();
    form.Button17->click();
    QCOMPARE(lightShown(), QColor(Qt::black));
}

QTEST_MAIN(TestWholeSystem)

#include "tst_whole_system.moc"
