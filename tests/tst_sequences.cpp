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
QStringList timeline(
    WindowRig &rig, const QList<int> &presses, int until, const std::function<void(int)> &at = {})
{
    const auto start = rig.clock.now();
    QStringList codes;
    for (int ms = 0; ms <= until; ++ms) {
        rig.clock.advanceTo(start + std::chrono::milliseconds(ms));
        if (presses.contains(ms))
            rig.ui.pcSequenceButton->click();
        if (at)
            at(ms);
        const QByteArray bytes = rig.board.takeBytes();
        for (int i = 0; i + 3 <= bytes.size(); i += 3)
            codes.append(QString("%1:%2").arg(ms).arg(QString::fromLatin1(bytes.mid(i, 3))));
    }
    return codes;
}

QString armed(const WindowControls &ui)
{
    QStringList timers;
    const Timer *all[] = {ui.blackStepTimer, ui.redStepTimer, ui.greenStepTimer, ui.blueStepTimer};
    for (int i = 0; i < 4; ++i) {
        if (all[i]->isEnabled())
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
        << QList<int> {0} << 4799
        << QStringList {"0:700", "800:700", "1600:750", "2400:800", "3200:850", "4000:700"} << true;
    QTest::newRow("stop at 300") << QList<int> {0, 300} << 8000
                                 << QStringList {"0:700", "300:700", "800:700", "1600:750",
                                        "2400:800", "3200:850"}
                                 << false;
    QTest::newRow("stop at 1000") << QList<int> {0, 1000} << 8000
                                  << QStringList {"0:700", "800:700", "1000:700", "1600:750",
                                         "1800:700", "2400:800", "2600:750", "3200:850", "3400:800",
                                         "4200:850"}
                                  << false;
    QTest::newRow("stop at 1900") << QList<int> {0, 1900} << 8000
                                  << QStringList {"0:700", "800:700", "1600:750", "1900:700",
                                         "2400:800", "2700:700", "3200:850", "3500:750", "4300:800",
                                         "5100:850"}
                                  << false;
    QTest::newRow("stop at 2700") << QList<int> {0, 2700} << 8000
                                  << QStringList {"0:700", "800:700", "1600:750", "2400:800",
                                         "2700:700", "3200:850"}
                                  << false;
    QTest::newRow("stop at 1000, start again at 1100")
        << QList<int> {0, 1000, 1100} << 4200
        << QStringList {"0:700", "800:700", "1000:700", "1100:700", "1600:750", "1800:700",
               "2400:800", "2600:750", "3200:850", "3400:800", "4000:700", "4200:850"}
        << true;
    QTest::newRow("stop at 2700, start again at 2750")
        << QList<int> {0, 2700, 2750} << 5299
        << QStringList {"0:700", "800:700", "1600:750", "2400:800", "2700:700", "2750:700",
               "3200:850", "3500:700", "4300:750", "5100:800"}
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
    QCOMPARE(rig.ui.pcSequenceLamp->isLit(), lit);
    if (!lit)
        QCOMPARE(armed(rig.ui), QString()); // every run has ended
}

void TestSequences::pressInEachState_data()
{
    // The state is reached by presses at the given times; one more press comes at `at`.
    QTest::addColumn<QList<int>>("presses");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("armedBefore");
    QTest::addColumn<bool>("lit");
    QTest::addColumn<QString>("armedAfter");
    QTest::newRow("idle") << QList<int> {} << 0 << "" << true << "2";
    QTest::newRow("lit black") << QList<int> {0} << 100 << "2" << false << "2";
    QTest::newRow("lit red") << QList<int> {0} << 1000 << "3" << false << "2,3";
    QTest::newRow("lit green") << QList<int> {0} << 1900 << "4" << false << "2,4";
    QTest::newRow("lit blue") << QList<int> {0} << 2500 << "5" << false << "2,5";
    QTest::newRow("out black") << QList<int> {0, 300} << 400 << "2" << true << "2";
    QTest::newRow("out red") << QList<int> {0, 300} << 1000 << "3" << true << "2,3";
    QTest::newRow("out green") << QList<int> {0, 300} << 1700 << "4" << true << "2,4";
    QTest::newRow("out blue") << QList<int> {0, 300} << 2500 << "5" << true << "2,5";
}

void TestSequences::pressInEachState()
{
    QFETCH(QList<int>, presses);
    QFETCH(int, at);
    QFETCH(QString, armedBefore);
    QFETCH(bool, lit);
    QFETCH(QString, armedAfter);
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    timeline(rig, presses, at - 1);
    QCOMPARE(armed(ui), armedBefore);
    ui.pcSequenceButton->click();
    QCOMPARE(rig.board.takeBytes(), QByteArray("700")); // every press sends black first
    QCOMPARE(ui.pcSequenceLamp->isLit(), lit);
    QCOMPARE(armed(ui), armedAfter);
}

void TestSequences::panelFollowsTheSteps()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    const QColor expected[]
        = {Qt::black, Qt::black, Qt::red, QColor(0, 255, 0), Qt::blue, Qt::black};
    const QStringList levels[] = {{"0", "0", "0"}, {"0", "0", "0"}, {"255", "0", "0"},
        {"0", "255", "0"}, {"0", "0", "255"}, {"0", "0", "0"}};
    ui.pcSequenceButton->click();
    for (int step = 0; step < 6; ++step) {
        QCOMPARE(ui.mixPanel->color(), expected[step]);
        QCOMPARE((QStringList {
                     ui.redLevelEdit->text(), ui.greenLevelEdit->text(), ui.blueLevelEdit->text()}),
            levels[step]);
        rig.clock.advanceBy(800ms);
    }
}

void TestSequences::controllerModesSendOnceAndLeaveTheSequenceAlone_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("code");
    QTest::newRow("Secuencia1") << "sequence1Button"
                                << "130";
    QTest::newRow("Secuencia2") << "sequence2Button"
                                << "135";
    QTest::newRow("Secuencia3") << "sequence3Button"
                                << "140";
    QTest::newRow("Secuencia 4") << "sequence4Button"
                                 << "142";
    QTest::newRow("Audio Ritmo") << "audioRhythmButton"
                                 << "888";
    QTest::newRow("Resetear") << "resetButton"
                              << "999";
}

void TestSequences::controllerModesSendOnceAndLeaveTheSequenceAlone()
{
    QFETCH(QString, button);
    QFETCH(QString, code);
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    rig.activate();
    ui.presetRedButton->click(); // the panel and the levels must not change with a mode
    rig.board.takeBytes();
    const QStringList codes = timeline(rig, {0}, 1700, [&](int ms) {
        if (ms == 1000) {
            QCOMPARE(ui.mixPanel->color(), QColor(Qt::black));
            window.findChild<Button *>(button)->click();
            QCOMPARE(ui.mixPanel->color(), QColor(Qt::black));
            QCOMPARE(ui.redLevelEdit->text(), QString("0"));
        }
    });
    QCOMPARE(codes, (QStringList {"0:700", "800:700", "1000:" + code, "1600:750"}));
    QVERIFY(ui.pcSequenceLamp->isLit());
}

void TestSequences::sequenceKeepsSteppingUnderANotice()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    ui.pcSequenceButton->click();
    rig.board.takeBytes();
    QStringList underTheBox;
    ModalBoxes boxes([&](QWidget &box) {
        underTheBox = timeline(rig, {}, 2400);
        ModalBoxes::closeNormally(box);
    });
    ui.actionTheory->trigger();
    QCOMPARE(underTheBox, (QStringList {"800:700", "1600:750", "2400:800"}));
}

void TestSequences::failedSendInATickRetriesUnderOneBox()
{
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &board = *device;
    WindowRig rig(std::move(device));
    const WindowControls &ui = rig.ui;
    rig.activate();
    ui.pcSequenceButton->click();
    rig.clock.advanceBy(800ms); // black
    board.failOn(serial::Operation::Write, EIO);

    // Red fails at 1600; its box stays open 2 s while the clock runs on: red is retried at 2400
    // and 3200, each counted in the open box, and the board comes back under the box.
    QStringList underTheBox;
    int counted = 0;
    ModalBoxes boxes([&](QWidget &box) {
        rig.clock.advanceBy(1700ms);
        counted = ModalBoxes::failuresCountedIn(box);
        board.recover();
        rig.board.takeBytes();
        underTheBox = timeline(rig, {}, 800);
        ModalBoxes::closeNormally(box);
    });
    rig.clock.advanceBy(800ms);
    QCOMPARE(boxes.records().size(), 1);
    QCOMPARE(boxes.deepest(), 1);
    QCOMPARE(counted, 2);
    QCOMPARE(underTheBox, QStringList {"700:750"}); // at 4000, before the box was closed
    QCOMPARE(ui.mixPanel->color(), QColor(Qt::red));

    // The run goes on from there, and a later failure is a new run with its box.
    QCOMPARE(timeline(rig, {}, 1600), (QStringList {"700:800", "1500:850"}));
    board.failOn(serial::Operation::Write, EIO);
    boxes.setHandler({});
    rig.clock.advanceBy(2400ms);
    QCOMPARE(boxes.records().size(), 2);
    QVERIFY(ui.blackStepTimer->isEnabled());
}

void TestSequences::noTimerToBeHad()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    rig.clock.setExhausted(true);
    ModalBoxes boxes;
    ui.pcSequenceButton->click();
    QCOMPARE(boxes.texts(), QStringList {"Not enough timers available."});
    QVERIFY(ui.pcSequenceLamp->isLit());
    QCOMPARE(rig.board.takeBytes(), QByteArray("700"));
    QCOMPARE(armed(ui), QString());

    // Once timers can be had again, the sequence starts as from any state with nothing armed.
    rig.clock.setExhausted(false);
    QCOMPARE(timeline(rig, {0, 100}, 1000), (QStringList {"0:700", "100:700", "800:700"}));
    QVERIFY(ui.pcSequenceLamp->isLit());
}

void TestSequences::closingTheProgramStopsTheSequence()
{
    VirtualScheduler clock;
    PtyController board;
    const QString port = board.path();
    Application::run([&] {
        auto window = std::make_unique<MainWindow>(clock, std::make_unique<serial::PosixDevice>());
        window->setPortName(port);
        QTimer::singleShot(0, window.get(), [&clock, ui = WindowControls(*window)] {
            ui.activateButton->click();
            clock.advanceBy(100ms);
            ui.pcSequenceButton->click();
            clock.advanceBy(900ms);
            ui.actionQuit->trigger();
        });
        return window;
    });
    QCOMPARE(board.takeBytes(), QByteArray("700700700"));
    QCOMPARE(clock.activeTimers(), 0);
    clock.advanceBy(5000ms);
    QCOMPARE(board.takeBytes(), QByteArray());
}

void TestSequences::realTimersPaceTheStepsInOrder()
{
    PtyController board;
    MainWindow window(Scheduler::qt(), std::make_unique<serial::PosixDevice>());
    const WindowControls ui(window);
    window.setPortName(board.path());
    ui.activateButton->click();
    QByteArray first;
    QTRY_COMPARE((first += board.takeBytes()), QByteArray("700"));

    // Only a lower bound is sound here: a timer never fires before its period,
    // but a loaded machine may observe any code late. The real period is a benchmark.
    QElapsedTimer elapsed;
    QStringList codes;
    QList<qint64> times;
    elapsed.start();
    ui.pcSequenceButton->click();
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
    QCOMPARE(codes, (QStringList {"700", "700", "750", "800", "850"}));
    constexpr qint64 timerGranularityMs = 10;
    for (int i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] >= i * 800 - timerGranularityMs,
            qPrintable(QString("code %1 after %2 ms").arg(i).arg(times[i])));
}

QTEST_MAIN(TestSequences)
#include "tst_sequences.moc"
