// "Secuencia PC1" and the controller modes: the PC sequence's timelines on the virtual clock, to
// the millisecond, with the codes read from the board; one run on real timers.
#include "application.h"
#include "error_box.h"
#include "flaky_device.h"
#include "modal_boxes.h"
#include "window_rig.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QtTest>

#include <cerrno>

using namespace std::chrono_literals;

namespace {

// Presses "Secuencia PC1" at the given times (ms after the first press) and returns every code
// that reached the board up to `until`, as "time:code".
QStringList timeline(WindowRig &rig, const QList<int> &presses, int until,
                     const std::function<void(int)> &at = {})
{
    const auto start = rig.clock.now();
    QStringList codes;
    for (int ms = 0; ms <= until; ++ms) {
        rig.clock.advanceTo(start + std::chrono::milliseconds(ms));
        if (presses.contains(ms))
            rig.form->Button14->click();
        if (at)
            at(ms);
        const QByteArray bytes = rig.board.takeBytes();
        for (int i = 0; i + 3 <= bytes.size(); i += 3)
            codes.append(QString("%1:%2").arg(ms).arg(QString::fromLatin1(bytes.mid(i, 3))));
    }
    return codes;
}

QString armed(TForm1 &form)
{
    QStringList timers;
    const TTimer *all[] = {&form.Timer2, &form.Timer3, &form.Timer4, &form.Timer5};
    for (int i = 0; i < 4; ++i) {
        if (all[i]->Enabled())
            timers.append(QString::number(i + 2));
    }
    return timers.join(',');
}

} // namespace

class TestSequences : public QObject
{
    Q_OBJECT

private slots:
    void timelines_data();
    void timelines();
    void pressInEachState_data();
    void pressInEachState();
    void panelFollowsTheSteps();
    void controllerModesSendOnceAndLeaveTheSequenceAlone_data();
    void controllerModesSendOnceAndLeaveTheSequenceAlone();
    void sequenceKeepsSteppingUnderANotice();
    void failedSendInATickRetriesUnderOneBox();
    void noTimerToBeHad();
    void closingTheProgramStopsTheSequence();
    void realTimersPaceTheStepsInOrder();
};

void TestSequences::timelines_data()
{
    QTest::addColumn<QList<int>>("presses");
    QTest::addColumn<int>("until");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("lit");

    QTest::newRow("first press after activation")
        << QList<int>{0} << 4799
        << QStringList{"0:700", "800:700", "1600:750", "2400:800", "3200:850", "4000:700"} << true;
    QTest::newRow("stop at 300")
        << QList<int>{0, 300} << 8000
        << QStringList{"0:700", "300:700", "800:700", "1600:750", "2400:800", "3200:850"} << false;
    QTest::newRow("stop at 1000")
        << QList<int>{0, 1000} << 8000
        << QStringList{"0:700",    "800:700",  "1000:700", "1600:750", "1800:700", "2400:800",
                       "2600:750", "3200:850", "3400:800", "4200:850"}
        << false;
    QTest::newRow("stop at 1900")
        << QList<int>{0, 1900} << 8000
        << QStringList{"0:700",    "800:700",  "1600:750", "1900:700", "2400:800",
                       "2700:700", "3200:850", "3500:750", "4300:800", "5100:850"}
        << false;
    QTest::newRow("stop at 2700")
        << QList<int>{0, 2700} << 8000
        << QStringList{"0:700", "800:700", "1600:750", "2400:800", "2700:700", "3200:850"} << false;
    QTest::newRow("stop at 1000, start again at 1100")
        << QList<int>{0, 1000, 1100} << 4200
        << QStringList{"0:700",    "800:700",  "1000:700", "1100:700", "1600:750", "1800:700",
                       "2400:800", "2600:750", "3200:850", "3400:800", "4000:700", "4200:850"}
        << true;
    QTest::newRow("stop at 2700, start again at 2750")
        << QList<int>{0, 2700, 2750} << 5299
        << QStringList{"0:700",    "800:700",  "1600:750", "2400:800", "2700:700",
                       "2750:700", "3200:850", "3500:700", "4300:750", "5100:800"}
        << true;
}

void TestSequences::timelines()
{
    QFETCH(QList<int>, presses);
    QFETCH(int, until);
    QFETCH(QStringList, codes);
    QFETCH(bool, lit);
    WindowRig rig;
    QCOMPARE(rig.activate(), QByteArray("700"));
    QCOMPARE(timeline(rig, presses, until), codes);
    QCOMPARE(rig.form->ILLed1->Value(), lit);
    if (!lit)
        QCOMPARE(armed(*rig.form), QString()); // every run has ended
}

void TestSequences::pressInEachState_data()
{
    // The state is reached by presses at the given times; one more press comes at `at`.
    QTest::addColumn<QList<int>>("presses");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("armedBefore");
    QTest::addColumn<bool>("lit");
    QTest::addColumn<QString>("armedAfter");
    QTest::newRow("idle") << QList<int>{} << 0 << "" << true << "2";
    QTest::newRow("lit black") << QList<int>{0} << 100 << "2" << false << "2";
    QTest::newRow("lit red") << QList<int>{0} << 1000 << "3" << false << "2,3";
    QTest::newRow("lit green") << QList<int>{0} << 1900 << "4" << false << "2,4";
    QTest::newRow("lit blue") << QList<int>{0} << 2500 << "5" << false << "2,5";
    QTest::newRow("out black") << QList<int>{0, 300} << 400 << "2" << true << "2";
    QTest::newRow("out red") << QList<int>{0, 300} << 1000 << "3" << true << "2,3";
    QTest::newRow("out green") << QList<int>{0, 300} << 1700 << "4" << true << "2,4";
    QTest::newRow("out blue") << QList<int>{0, 300} << 2500 << "5" << true << "2,5";
}

void TestSequences::pressInEachState()
{
    QFETCH(QList<int>, presses);
    QFETCH(int, at);
    QFETCH(QString, armedBefore);
    QFETCH(bool, lit);
    QFETCH(QString, armedAfter);
    WindowRig rig;
    TForm1 &form = *rig.form;
    rig.activate();
    timeline(rig, presses, at - 1);
    QCOMPARE(armed(form), armedBefore);
    form.Button14->click();
    QCOMPARE(rig.board.takeBytes(), QByteArray("700")); // every press sends black first
    QCOMPARE(form.ILLed1->Value(), lit);
    QCOMPARE(armed(form), armedAfter);
}

void TestSequences::panelFollowsTheSteps()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    rig.activate();
    const QColor expected[] = {Qt::black, Qt::black, Qt::red, QColor(0, 255, 0), Qt::blue, Qt::black};
    const QStringList levels[] = {{"0", "0", "0"},   {"0", "0", "0"},   {"255", "0", "0"},
                                  {"0", "255", "0"}, {"0", "0", "255"}, {"0", "0", "0"}};
    form.Button14->click();
    for (int step = 0; step < 6; ++step) {
        QCOMPARE(form.Panel2->color(), expected[step]);
        QCOMPARE((QStringList{form.Edit1->text(), form.Edit2->text(), form.Edit3->text()}),
                 levels[step]);
        rig.clock.advanceBy(800ms);
    }
}

void TestSequences::controllerModesSendOnceAndLeaveTheSequenceAlone_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("code");
    QTest::newRow("Secuencia1") << "Button15" << "130";
    QTest::newRow("Secuencia2") << "Button16" << "135";
    QTest::newRow("Secuencia3") << "Button21" << "140";
    QTest::newRow("Secuencia 4") << "Button23" << "142";
    QTest::newRow("Audio Ritmo") << "Button22" << "888";
    QTest::newRow("Resetear") << "Button17" << "999";
}

void TestSequences::controllerModesSendOnceAndLeaveTheSequenceAlone()
{
    QFETCH(QString, button);
    QFETCH(QString, code);
    WindowRig rig;
    TForm1 &form = *rig.form;
    rig.activate();
    form.Button10->click(); // the panel and the levels must not change with a mode
    rig.board.takeBytes();
    const QStringList codes = timeline(rig, {0}, 1700, [&](int ms) {
        if (ms == 1000) {
            QCOMPARE(form.Panel2->color(), QColor(Qt::black));
            form.findChild<TButton *>(button)->click();
            QCOMPARE(form.Panel2->color(), QColor(Qt::black));
            QCOMPARE(form.Edit1->text(), QString("0"));
        }
    });
    QCOMPARE(codes, (QStringList{"0:700", "800:700", "1000:" + code, "1600:750"}));
    QVERIFY(form.ILLed1->Value());
}

void TestSequences::sequenceKeepsSteppingUnderANotice()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    rig.activate();
    form.Button14->click();
    rig.board.takeBytes();
    QStringList underTheBox;
    ModalBoxes boxes([&](QWidget &box) {
        underTheBox = timeline(rig, {}, 2400);
        ModalBoxes::closeNormally(box);
    });
    form.Teoria1->trigger();
    QCOMPARE(underTheBox, (QStringList{"800:700", "1600:750", "2400:800"}));
}

void TestSequences::failedSendInATickRetriesUnderOneBox()
{
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &board = *device;
    WindowRig rig(std::move(device));
    TForm1 &form = *rig.form;
    rig.activate();
    form.Button14->click();
    rig.clock.advanceBy(800ms); // black
    board.failOn(serial::Operation::Write, EIO);

    // Red fails at 1600; its box stays open 2 s while the clock runs on: red is retried at 2400
    // and 3200, each counted in the open box, and the board comes back under the box.
    QStringList underTheBox;
    int counted = 0;
    ModalBoxes boxes([&](QWidget &box) {
        rig.clock.advanceBy(1700ms);
        counted = ErrorBox::suppressedWhileOpen();
        board.recover();
        rig.board.takeBytes();
        underTheBox = timeline(rig, {}, 800);
        ModalBoxes::closeNormally(box);
    });
    rig.clock.advanceBy(800ms);
    QCOMPARE(boxes.records().size(), 1);
    QCOMPARE(boxes.deepest(), 1);
    QCOMPARE(counted, 2);
    QCOMPARE(underTheBox, QStringList{"700:750"}); // at 4000, before the box was closed
    QCOMPARE(form.Panel2->color(), QColor(Qt::red));

    // The run goes on from there, and a later failure is a new run with its box.
    QCOMPARE(timeline(rig, {}, 1600), (QStringList{"700:800", "1500:850"}));
    board.failOn(serial::Operation::Write, EIO);
    boxes.setHandler({});
    rig.clock.advanceBy(2400ms);
    QCOMPARE(boxes.records().size(), 2);
    QVERIFY(form.Timer2.Enabled());
}

void TestSequences::noTimerToBeHad()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    rig.activate();
    rig.clock.setExhausted(true);
    ModalBoxes boxes;
    form.Button14->click();
    QCOMPARE(boxes.texts(), QStringList{"Not enough timers available."});
    QVERIFY(form.ILLed1->Value());
    QCOMPARE(rig.board.takeBytes(), QByteArray("700"));
    QCOMPARE(armed(form), QString());

    // Once timers can be had again, the sequence starts as from any state with nothing armed.
    rig.clock.setExhausted(false);
    QCOMPARE(timeline(rig, {0, 100}, 1000), (QStringList{"0:700", "100:700", "800:700"}));
    QVERIFY(form.ILLed1->Value());
}

void TestSequences::closingTheProgramStopsTheSequence()
{
    VirtualScheduler clock;
    PtyController board;
    const QString port = board.path();
    Application::run([&] {
        auto form = std::make_unique<TForm1>(clock, std::make_unique<serial::PosixDevice>());
        form->ComPort1->SetPort(port);
        QTimer::singleShot(0, form.get(), [&] {
            Form1->Button2->click();
            clock.advanceBy(100ms);
            Form1->Button14->click();
            clock.advanceBy(900ms);
            Form1->Salir1->trigger();
        });
        return form;
    });
    QCOMPARE(board.takeBytes(), QByteArray("700700700"));
    QCOMPARE(clock.activeTimers(), 0);
    clock.advanceBy(5000ms);
    QCOMPARE(board.takeBytes(), QByteArray());
}

void TestSequences::realTimersPaceTheStepsInOrder()
{
    PtyController board;
    TForm1 form(Scheduler::qt(), std::make_unique<serial::PosixDevice>());
    form.ComPort1->SetPort(board.path());
    form.Button2->click();
    QByteArray first;
    QTRY_COMPARE((first += board.takeBytes()), QByteArray("700"));

    // Only a lower bound is sound here: a timer never fires before its period,
    // but a loaded machine may observe any code late. The real period is a benchmark.
    QElapsedTimer elapsed;
    QStringList codes;
    QList<qint64> times;
    elapsed.start();
    form.Button14->click();
    QByteArray pending;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            pending += board.takeBytes();
            while (pending.size() >= 3) {
                codes.append(QString::fromLatin1(pending.left(3)));
                times.append(elapsed.elapsed());
                pending.remove(0, 3);
            }
            return codes.size() >= 5;
        }(),
        30000);
    QCOMPARE(codes, (QStringList{"700", "700", "750", "800", "850"}));
    constexpr qint64 timerGranularityMs = 10;
    for (int i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] >= i * 800 - timerGranularityMs,
                 qPrintable(QString("code %1 after %2 ms").arg(i).arg(times[i])));
}

QTEST_MAIN(TestSequences)
#include "tst_sequences.moc"
