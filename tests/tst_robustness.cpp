// Bad input wherever a user can give it: a board that fails or is unplugged at every step of the
// activation, and every selection the port dialog offers on an open link. Nothing may crash or
// hang, and every failure must come as one clear box.
#include "application.h"
#include "exception.h"
#include "flaky_device.h"
#include "modal_boxes.h"
#include "tcomsetupfrm.h"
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
    TForm1 &form = *rig.form;
    board.failOn(Operation(operation), EIO);

    ModalBoxes boxes;
    form.Button2->click();
    rig.clock.advanceBy(1000ms);
    QCOMPARE(boxes.texts(), QStringList{message});
    QVERIFY(!board.isOpen()); // released again whatever step failed
    QVERIFY(!form.ComPort1->Connected());
    QVERIFY(!form.ComLed1->isLit());
    QVERIFY(!form.Timer1.Enabled());
    QVERIFY(!form.Button3->isEnabled());

    board.recover();
    QCOMPARE(rig.activate(), QByteArray("700"));
    QVERIFY(form.Button3->isEnabled());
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
    TForm1 &form = *rig.form;
    ModalBoxes boxes;
    const auto unplugAt = [&](int at) {
        if (step == at)
            rig.board.unplug();
    };
    unplugAt(0);
    form.Button2->click();
    unplugAt(1);
    rig.clock.advanceBy(100ms);
    unplugAt(2);
    form.Button17->click();
    form.Button13->click();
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
    QCOMPARE(form.ComLed1->isLit(), form.ComPort1->Connected());
    QCOMPARE(form.ComLed1->isLit(), step > 0);
}

void TestRobustness::everyDialogSelectionOnAnOpenLink()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    QCOMPARE(rig.activate(), QByteArray("700"));
    TComSetupFrm dialog(*form.ComPort1, {rig.board.path()});

    int applied = 0;
    int refused = 0;
    for (int baud = 0; baud < dialog.Combo2->count(); ++baud) {
        for (int bits = 0; bits < dialog.Combo3->count(); ++bits) {
            for (int stop = 0; stop < dialog.Combo4->count(); ++stop) {
                for (int parity = 0; parity < dialog.Combo5->count(); ++parity) {
                    for (int flow = 0; flow < dialog.Combo6->count(); ++flow) {
                        dialog.Combo2->setCurrentIndex(baud);
                        dialog.Combo3->setCurrentIndex(bits);
                        dialog.Combo4->setCurrentIndex(stop);
                        dialog.Combo5->setCurrentIndex(parity);
                        dialog.Combo6->setCurrentIndex(flow);
                        try {
                            dialog.apply();
                            ++applied;
                        } catch (const Exception &e) {
                            // A pseudo-terminal takes only 8 bits without parity.
                            QVERIFY2(e.message().startsWith("SetCommState function failed"),
                                     qPrintable(e.message()));
                            QVERIFY(bits != dbEight || parity != prNone);
                            ++refused;
                        }
                        QVERIFY(form.ComPort1->Connected());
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
    dialog.Combo3->setCurrentIndex(dbEight);
    dialog.Combo5->setCurrentIndex(prNone);
    dialog.Combo6->setCurrentIndex(fcNone);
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
    TForm1 &form = *rig.form;
    ModalBoxes shown;
    if (sequence) {
        rig.activate();
        form.Button14->click();
        rig.clock.advanceBy(800ms); // black went through
        board.failOn(Operation::Write, EIO);
        rig.clock.advanceBy(800ms); // red fails
    } else {
        form.Button2->click();
        board.failOn(Operation::Write, EIO);
        rig.clock.advanceBy(100ms); // the tick fails
    }
    QCOMPARE(shown.records().size(), 1);
    rig.clock.advanceBy(2400ms);
    QCOMPARE(shown.records().size(), 1); // retried, not boxed again
    QVERIFY(sequence ? form.Timer3.Enabled() : form.Timer1.Enabled());

    PtyController other;
    if (then == "send") {
        board.recover();
        form.Button17->click();
        QCOMPARE(rig.board.takeBytes().right(3), QByteArray("999"));
        board.failOn(Operation::Write, EIO);
    } else if (then == "port") {
        form.ComPort1->SetPort(other.path());
    } else if (then == "activate") {
        form.Button2->click();
    }
    rig.clock.advanceBy(1600ms);
    QCOMPARE(shown.records().size(), boxes);
    QCOMPARE(shown.deepest(), 1);
}

void TestRobustness::clicksBetweenFailingRetriesWork()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    rig.activate();
    rig.board.unplug();
    ModalBoxes shown;
    form.Button2->click();
    rig.clock.advanceBy(150ms); // the tick failed, its box was closed
    QCOMPARE(shown.records().size(), 1);

    form.Button1->click(); // the port dialog opens (and is cancelled)
    QCOMPARE(shown.records().last().title, QString("Setup"));
    rig.clock.advanceBy(100ms);
    form.Button13->click(); // a preset runs: white shown, its own send fails in its own box
    QCOMPARE(form.Panel2->color(), QColor(Qt::white));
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
    ModalBoxes shown;
    const int exitCode = Application::run([&] {
        auto form = std::make_unique<TForm1>(clock, std::move(device));
        form->ComPort1->SetPort(board.path());
        TForm1 *window = form.get();
        QTimer::singleShot(0, window, [&, window] {
            window->Button2->click();
            flaky.failOn(Operation::Write, EIO);
            clock.advanceBy(350ms); // failed at 100, boxed; retried at 200 and 300
            flaky.recover(); // the next tick would send, but the user leaves first
            window->Salir1->trigger();
        });
        return form;
    });
    QCOMPARE(exitCode, 0);
    QCOMPARE(shown.records().size(), 1);
    QCOMPARE(clock.activeTimers(), 0);
    clock.advanceBy(1000ms);
    QCOMPARE(board.takeBytes(), QByteArray());
}

QTEST_MAIN(TestRobustness)
#include "tst_robustness.moc"
