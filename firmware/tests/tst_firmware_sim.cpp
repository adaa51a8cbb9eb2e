// The real firmware image on a simulated ATmega328P (simavr): codes arrive on UART0 at 9600
// baud, the greeting leaves on it, the three PWM outputs are read back from the timer registers
// and A0 takes a voltage.

#include "brightness.h"
#include "presets.h"
#include "sim_board.h"

#include "rgb_printing.h"

#include <QtTest>

class TestFirmwareSim : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void powersOnDark();
    void greetsOnceWhenItStarts();
    void greetsAgainAfterAReset();
    void probeIsAnsweredWithTheGreeting_data();
    void probeIsAnsweredWithTheGreeting();
    void codesSetTheDuties_data();
    void codesSetTheDuties();
    void partialCodeIsDroppedAfterSilence();
    void newDutyFollowsTheLastByte();
    void sequenceChangesTheOutputs();
    void audioModeFollowsBeatsOnA0();

private:
    std::unique_ptr<SimBoard> m_board;
};

void TestFirmwareSim::init()
{
    m_board = std::make_unique<SimBoard>(LATAS_FIRMWARE_ELF);
    QVERIFY(m_board->loaded());
}

void TestFirmwareSim::cleanup()
{
    m_board.reset();
}

void TestFirmwareSim::powersOnDark()
{
    const SimBoard::Duties duties = m_board->measure();
    QCOMPARE(duties.red, 0u);
    QCOMPARE(duties.green, 0u);
    QCOMPARE(duties.blue, 0u);
}

// The greeting leaves once the firmware has set up, and only once; a code that follows it at
// once is read.
void TestFirmwareSim::greetsOnceWhenItStarts()
{
    m_board->runMs(20);
    QCOMPARE(m_board->takeWritten(), QByteArray(kBoardGreeting));
    qInfo("greeting written by %.1f ms after power-on (simulated time)",
        m_board->lastWrittenCycle() * 1000.0 / SimBoard::kFrequency);
    m_board->send("750");
    m_board->runMs(1);
    QCOMPARE(m_board->levels(), (Rgb {255, 0, 0}));
    m_board->runMs(1000);
    QCOMPARE(m_board->takeWritten(), QByteArray());
}

// A reset (as opening an Uno's port gives) starts the firmware again: dark, and greeting anew.
void TestFirmwareSim::greetsAgainAfterAReset()
{
    m_board->send("900");
    m_board->runMs(20);
    QCOMPARE(m_board->levels(), (Rgb {255, 255, 255}));
    QCOMPARE(m_board->takeWritten(), QByteArray(kBoardGreeting));

    m_board->reset();
    m_board->runMs(20);
    QCOMPARE(m_board->takeWritten(), QByteArray(kBoardGreeting));
    QCOMPARE(m_board->levels(), (Rgb {0, 0, 0}));
    m_board->send("850");
    m_board->runMs(1);
    QCOMPARE(m_board->levels(), (Rgb {0, 0, 255}));
}

void TestFirmwareSim::probeIsAnsweredWithTheGreeting_data()
{
    QTest::addColumn<bool>("duringStartGreeting"); // otherwise after it
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<Rgb>("levels");

    const QByteArray greeting(kBoardGreeting);
    QTest::newRow("probe") << false << QByteArray("\n\n\n") << greeting << Rgb {0, 0, 0};
    QTest::newRow("probe, then a code at once")
        << false << QByteArray("\n\n\n750") << greeting << Rgb {255, 0, 0};
    QTest::newRow("probe during the greeting: a whole one follows")
        << true << QByteArray("\n\n\n") << greeting + greeting << Rgb {0, 0, 0};
    QTest::newRow("two line feeds") << false << QByteArray("\n\n") << QByteArray() << Rgb {0, 0, 0};
    QTest::newRow("line endings") << false << QByteArray("\r\n\r\n150") << QByteArray()
                                  << Rgb {255, 255, 0};
}

void TestFirmwareSim::probeIsAnsweredWithTheGreeting()
{
    QFETCH(bool, duringStartGreeting);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, written);
    QFETCH(Rgb, levels);

    QByteArray before;
    if (duringStartGreeting) {
        before = m_board->takeWritten();
        QVERIFY2(!before.isEmpty() && before.size() < kBoardGreetingLength, before.constData());
    } else {
        m_board->runMs(20);
        QCOMPARE(m_board->takeWritten(), QByteArray(kBoardGreeting));
    }
    m_board->send(sent);
    m_board->runMs(30);
    QCOMPARE(before + m_board->takeWritten(), written);
    QCOMPARE(m_board->levels(), levels);
}

void TestFirmwareSim::codesSetTheDuties_data()
{
    QTest::addColumn<QByteArray>("codes");
    QTest::addColumn<Rgb>("levels");

    QTest::newRow("white") << QByteArray("900") << Rgb {255, 255, 255};
    QTest::newRow("white, black") << QByteArray("900700") << Rgb {0, 0, 0};
    QTest::newRow("fuchsia") << QByteArray("145") << Rgb {255, 0, 255};
    QTest::newRow("aqua, steps down") << QByteArray("155555666666") << Rgb {0, 250, 245};
    QTest::newRow("steps up from dark") << QByteArray("111222222333333333") << Rgb {5, 10, 15};
    QTest::newRow("bounds") << QByteArray("900111444444444555") << Rgb {240, 250, 255};
    QTest::newRow("up from 250 stays") << QByteArray("900444111666333") << Rgb {250, 255, 250};
    QTest::newRow("reset") << QByteArray("150333999") << Rgb {0, 0, 0};
    // Every preset of the shared table, read from the image's program memory, after steps that
    // leave levels no preset has.
    for (const Preset &preset : kPresets) {
        QTest::addRow("preset %s after steps", preset.oscName) << QByteArray("111222222333333333")
                + commandDigits(preset.command) << Rgb {preset.red, preset.green, preset.blue};
    }
}

// Exact duties: each channel shows its level's duty through the brightness curve (blue's
// dithered periods average to it exactly over the 256 periods measured).
void TestFirmwareSim::codesSetTheDuties()
{
    QFETCH(QByteArray, codes);
    QFETCH(Rgb, levels);
    m_board->send(codes);
    m_board->runMs(1);
    const SimBoard::Duties duties = m_board->measure();
    QCOMPARE(duties.red, uint32_t(dutyForLevel(levels.red)));
    QCOMPARE(duties.green, uint32_t(dutyForLevel(levels.green)));
    QCOMPARE(duties.blue, uint32_t(dutyForLevel(levels.blue)));
}

void TestFirmwareSim::partialCodeIsDroppedAfterSilence()
{
    m_board->send("90"); // a code cut short
    m_board->runMs(60);
    m_board->send("750");
    m_board->runMs(1);
    QCOMPARE(m_board->levels(), (Rgb {255, 0, 0}));

    m_board->send("8"); // a stray byte, then no silence: the next code is lost
    m_board->send("850111");
    m_board->runMs(1);
    QCOMPARE(m_board->levels(), (Rgb {255, 0, 0}));
}

// The time from the end of the last byte's stop bit to the new output registers.
void TestFirmwareSim::newDutyFollowsTheLastByte()
{
    m_board->send("75");
    m_board->send("0"); // returns when the stop bit ends
    const uint64_t lineEnd = m_board->cycle();
    if (m_board->dutiesNow().red != kFullDuty)
        QVERIFY(m_board->runUntilOutputChanges(SimBoard::kFrequency / 100) > 0);
    const double delayUs = (m_board->cycle() - lineEnd) * 1e6 / SimBoard::kFrequency;
    qInfo("last stop bit to new red duty: %.1f us of simulated time", delayUs);
    QCOMPARE(m_board->dutiesNow().red, uint32_t(kFullDuty));
}

void TestFirmwareSim::sequenceChangesTheOutputs()
{
    m_board->send("142"); // the chase: red, yellow, green... 400 ms each
    m_board->runMs(1);
    QCOMPARE(m_board->levels(), (Rgb {255, 0, 0}));
    m_board->runMs(400);
    QCOMPARE(m_board->levels(), (Rgb {255, 255, 0}));
    m_board->runMs(400);
    QCOMPARE(m_board->levels(), (Rgb {0, 255, 0}));

    m_board->send("130"); // the wheel ramps green up from red over its first second
    m_board->runMs(200);
    const Rgb early = m_board->levels();
    m_board->runMs(500);
    const Rgb later = m_board->levels();
    QCOMPARE(early.red, uint8_t(255));
    QVERIFY2(early.green > 30 && later.green > early.green + 100,
        (colourText(early) + " then " + colourText(later)).constData());

    m_board->send("999");
    m_board->runMs(500);
    QCOMPARE(m_board->levels(), (Rgb {0, 0, 0}));
}

// A 2.5 V rest level with bursts of a 1 kHz square wave (+-1.5 V) every half second: each
// burst steps the colour and lights the output, which fades between bursts.
void TestFirmwareSim::audioModeFollowsBeatsOnA0()
{
    m_board->runMs(1500); // the firmware learns the rest level
    m_board->send("888");
    m_board->runMs(1);
    QCOMPARE(m_board->levels(), (Rgb {0, 0, 0}));

    const auto burst = [this](int ms) {
        for (int i = 0; i < ms; ++i) {
            m_board->setMicrophone(4000);
            m_board->runMs(0.5);
            m_board->setMicrophone(1000);
            m_board->runMs(0.5);
        }
        m_board->setMicrophone(2500);
    };
    for (int beat = 1; beat <= 3; ++beat) {
        burst(40);
        const Rgb lit = m_board->levels(); // measured over the 33 ms after the burst
        const Rgb colour = LightShow::kColours[beat];
        QVERIFY2((lit.red > 0) == (colour.red > 0) && (lit.green > 0) == (colour.green > 0)
                && (lit.blue > 0) == (colour.blue > 0)
                && qMax(lit.red, qMax(lit.green, lit.blue)) > 150,
            qPrintable(QString("beat %1: %2").arg(beat).arg(QString::fromLatin1(colourText(lit)))));
        m_board->runMs(400);
        const Rgb faded = m_board->levels();
        QVERIFY2(qMax(faded.red, qMax(faded.green, faded.blue)) < 60,
            qPrintable(QString("after beat %1: %2")
                           .arg(beat)
                           .arg(QString::fromLatin1(colourText(faded)))));
    }

    m_board->send("700");
    burst(40);
    QCOMPARE(m_board->levels(), (Rgb {0, 0, 0}));
}

QTEST_APPLESS_MAIN(TestFirmwareSim)

#include "tst_firmware_sim.moc"
