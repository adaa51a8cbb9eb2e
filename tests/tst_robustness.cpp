// Bad input wherever a user can give it: a board that fails or is unplugged at every step of the
// activation, and every selection the port dialog offers on an open link. Nothing may crash or
// hang, and every failure must come as one clear box.
#include "application.h"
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
    void everyDialogSelectionOnAnOpenLink();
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
    QTest::newRow("line settings") << int(Operation::SetLineSettings)
                                   << "SetCommState function failed (win error code: 5)";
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
    MainWindow &window = *rig.window;
    board.failOn(Operation(operation), EIO);

    ModalBoxes boxes;
    window.activateButton->click();
    rig.clock.advanceBy(1000ms);
    QCOMPARE(boxes.texts(), QStringList{message});
    QVERIFY(!board.isOpen()); // released again whatever step failed
    QVERIFY(!window.comPort->isOpen());
    QVERIFY(!window.connectionLamp->isLit());
    QVERIFY(!window.unlockTimer.isEnabled());
    QVERIFY(!window.redUpButton->isEnabled());

    board.recover();
    QCOMPARE(rig.activate(), QByteArray("700"));
    QVERIFY(window.redUpButton->isEnabled());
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
    MainWindow &window = *rig.window;
    ModalBoxes boxes;
    const auto unplugAt = [&](int at) {
        if (step == at)
            rig.board.unplug();
    };
    unplugAt(0);
    window.activateButton->click();
    unplugAt(1);
    rig.clock.advanceBy(100ms);
    unplugAt(2);
    window.resetButton->click();
    window.presetWhiteButton->click();
    rig.clock.advanceBy(1000ms);

    // The first failure is the one of the step unplugged; every send after it fails too.
    QVERIFY(!boxes.records().isEmpty());
    QVERIFY2(boxes.texts().first().startsWith(message + " (win error code: "),
             qPrintable(boxes.texts().first()));
    for (const QString &text : boxes.texts())
        QVERIFY2(text.startsWith("WriteFile function failed (win error code: ") || text == boxes.texts().first(),
                 qPrintable(text));
    QCOMPARE(boxes.deepest(), 1);
    // What the user sees stays coherent: the lamp says whether the port is open.
    QCOMPARE(window.connectionLamp->isLit(), window.comPort->isOpen());
    QCOMPARE(window.connectionLamp->isLit(), step > 0);
}

void TestRobustness::everyDialogSelectionOnAnOpenLink()
{
    WindowRig rig;
    MainWindow &window = *rig.window;
    QCOMPARE(rig.activate(), QByteArray("700"));
    PortDialog dialog(*window.comPort, {rig.board.path()});

    int applied = 0;
    int refused = 0;
    for (int baud = 0; baud < dialog.baudRateBox->count(); ++baud) {
        for (int bits = 0; bits < dialog.dataBitsBox->count(); ++bits) {
            for (int stop = 0; stop < dialog.stopBitsBox->count(); ++stop) {
                for (int parity = 0; parity < dialog.parityBox->count(); ++parity) {
                    for (int flow = 0; flow < dialog.flowControlBox->count(); ++flow) {
                        dialog.baudRateBox->setCurrentIndex(baud);
                        dialog.dataBitsBox->setCurrentIndex(bits);
                        dialog.stopBitsBox->setCurrentIndex(stop);
                        dialog.parityBox->setCurrentIndex(parity);
                        dialog.flowControlBox->setCurrentIndex(flow);
                        try {
                            dialog.apply();
                            ++applied;
                        } catch (const Exception &e) {
                            // A pseudo-terminal takes only 8 bits without parity.
                            QVERIFY2(e.message().startsWith("SetCommState function failed"),
                                     qPrintable(e.message()));
                            QVERIFY(bits != Data8 || parity != NoParity);
                            ++refused;
                        }
                        QVERIFY(window.comPort->isOpen());
                    }
                }
            }
        }
    }
    // A refusal comes when a setting the device cannot take is chosen anew; the port holds it
    // meanwhile, so repeating it changes nothing and goes through.
    QCOMPARE(applied + refused, 16 * 4 * 3 * 5 * 4);
    QVERIFY(refused > 0);

    // Back to what a pseudo-terminal carries: "Activar" sets 9600 8N1 and the codes go out.
    dialog.dataBitsBox->setCurrentIndex(Data8);
    dialog.parityBox->setCurrentIndex(NoParity);
    dialog.flowControlBox->setCurrentIndex(NoFlow);
    dialog.apply();
    ModalBoxes boxes;
    QCOMPARE(rig.activate(), QByteArray("700"));
    QCOMPARE(boxes.records().size(), 0);
    QCOMPARE(rig.board.baudRate(), 9600);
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
    MainWindow &window = *rig.window;
    ModalBoxes shown;
    if (sequence) {
        rig.activate();
        window.pcSequenceButton->click();
        rig.clock.advanceBy(800ms); // black went through
        board.failOn(Operation::Write, EIO);
        rig.clock.advanceBy(800ms); // red fails
    } else {
        window.activateButton->click();
        board.failOn(Operation::Write, EIO);
        rig.clock.advanceBy(100ms); // the tick fails
    }
    QCOMPARE(shown.records().size(), 1);
    rig.clock.advanceBy(2400ms);
    QCOMPARE(shown.records().size(), 1); // retried, not boxed again
    QVERIFY(sequence ? window.redStepTimer.isEnabled() : window.unlockTimer.isEnabled());

    PtyController other;
    if (then == "send") {
        board.recover();
        window.resetButton->click();
        QCOMPARE(rig.board.takeBytes().right(3), QByteArray("999"));
        board.failOn(Operation::Write, EIO);
    } else if (then == "port") {
        window.comPort->setPortName(other.path());
    } else if (then == "activate") {
        window.activateButton->click();
    }
    rig.clock.advanceBy(1600ms);
    QCOMPARE(shown.records().size(), boxes);
    QCOMPARE(shown.deepest(), 1);
}

void TestRobustness::clicksBetweenFailingRetriesWork()
{
    WindowRig rig;
    MainWindow &window = *rig.window;
    rig.activate();
    rig.board.unplug();
    ModalBoxes shown;
    window.activateButton->click();
    rig.clock.advanceBy(150ms); // the tick failed, its box was closed
    QCOMPARE(shown.records().size(), 1);

    window.selectPortButton->click(); // the port dialog opens (and is cancelled)
    QCOMPARE(shown.records().last().title, QString("Setup"));
    rig.clock.advanceBy(100ms);
    window.presetWhiteButton->click(); // a preset runs: white shown, its own send fails in its own box
    QCOMPARE(window.mixPanel->color(), QColor(Qt::white));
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
        window->comPort->setPortName(board.path());
        MainWindow *shown = window.get();
        QTimer::singleShot(0, shown, [&, shown] {
            shown->activateButton->click();
            flaky.failOn(Operation::Write, EIO);
            clock.advanceBy(350ms); // failed at 100, boxed; retried at 200 and 300
            flaky.recover(); // the next tick would send, but the user leaves first
            shown->actionQuit->trigger();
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
