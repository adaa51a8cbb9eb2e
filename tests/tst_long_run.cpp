// The PC sequence left running for 100,000 steps on the virtual clock, with other presses in
// between, then the window closed: every code in order, and no growth of the heap.
#include "window_rig.h"

#include <QtTest>

#include <malloc.h>

using namespace std::chrono_literals;

class TestLongRun : public QObject
{
    Q_OBJECT

private slots:
    void hundredThousandSteps();
};

void TestLongRun::hundredThousandSteps()
{
    constexpr int kSteps = 100000;
    const QByteArray cycle = "700750800850";
    std::size_t heapAtStart = 0;
    {
        WindowRig rig;
        const WindowControls &ui = rig.ui;
        QCOMPARE(rig.activate(), QByteArray("700"));
        ui.pcSequenceButton->click();
        QCOMPARE(rig.board.takeBytes(), QByteArray("700"));

        for (int step = 0; step < kSteps; ++step) {
            if (step == 1000)
                heapAtStart = mallinfo2().uordblks; // after every cache has settled
            rig.clock.advanceBy(800ms);
            QByteArray expected = cycle.mid((step % 4) * 3, 3);
            if (step % 97 == 0) {
                // A controller mode pressed between two steps goes out at once, on its own.
                ui.sequence2Button->click();
                expected += "135";
            }
            const QByteArray got = rig.board.takeBytes();
            if (got != expected)
                QFAIL(
                    qPrintable(QString("step %1: %2 instead of %3")
                                   .arg(step)
                                   .arg(QString::fromLatin1(got), QString::fromLatin1(expected))));
        }
        QVERIFY(ui.pcSequenceLamp->isLit());
        const std::size_t heapAtEnd = mallinfo2().uordblks;
        // Allocators under sanitizers report no heap here; the bound then holds trivially.
        QVERIFY2(heapAtEnd <= heapAtStart + 64 * 1024,
            qPrintable(QString("heap grew from %1 to %2 bytes").arg(heapAtStart).arg(heapAtEnd)));
        rig.window.reset();
        QCOMPARE(rig.clock.activeTimers(), 0);
        rig.clock.advanceBy(10s);
        QCOMPARE(rig.board.takeBytes(), QByteArray());
    }
}

QTEST_MAIN(TestLongRun)
#include "tst_long_run.moc"
