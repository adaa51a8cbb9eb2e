// The firmware's portable core on the PC: the code reader, the levels, the sequences, the audio
// rhythm mode and the brightness curve.

#include "brightness.h"
#include "code_reader.h"
#include "led_controller.h"
#include "light_show.h"
#include "presets.h"

#include "rgb_printing.h"

#include <QtTest>

namespace {

// Feeds a line to a reader: every byte takes 1 ms; '-' is a pause that leaves a 49 ms gap
// between the bytes around it, '~' one that leaves 50 ms. Returns the codes read, with a '?'
// where the reader took the greeting probe.
QByteArray readLine(const QByteArray &line, uint16_t startMs = 0)
{
    CodeReader reader;
    QByteArray codes;
    uint16_t now = startMs;
    for (const char byte : line) {
        if (byte == '-' || byte == '~') {
            now = static_cast<uint16_t>(now + (byte == '-' ? 48 : 49));
            continue;
        }
        Command command;
        switch (reader.take(static_cast<uint8_t>(byte), now, command)) {
        case CodeReader::Result::Code:
            codes += commandDigits(command);
            break;
        case CodeReader::Result::Probe:
            codes += '?';
            break;
        case CodeReader::Result::Nothing:
            break;
        }
        now = static_cast<uint16_t>(now + 1);
    }
    return codes;
}

void applyCodes(LightShow &light, const QByteArray &codes, uint32_t nowMs = 0)
{
    CodeReader reader;
    for (const char byte : codes) {
        Command command;
        if (reader.take(static_cast<uint8_t>(byte), 0, command) == CodeReader::Result::Code)
            light.apply(command, nowMs);
    }
}

// One millisecond of raw audio biased at mid-supply: a swing of the given counts around 512.
void listen(LightShow &light, uint16_t swing, uint32_t nowMs)
{
    light.listen(static_cast<uint16_t>(512 - swing), static_cast<uint16_t>(512 + swing), nowMs);
}

} // namespace

class TestFirmwareCore : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryCodeOfTheTable();
    void readerResynchronises_data();
    void readerResynchronises();
    void readerTakesTheGreetingProbe_data();
    void readerTakesTheGreetingProbe();

    void levelsFollowCodes_data();
    void levelsFollowCodes();
    void everyPresetSetsItsLevels_data();
    void everyPresetSetsItsLevels();
    void stepsStopAtTheirBounds();

    void sequencesRunUntilAnotherCode_data();
    void sequencesRunUntilAnotherCode();

    void audioStepsTheColourOnBeats();
    void audioIgnoresSteadySound();

    void controllerRunsCodesOnItsClock();

    void brightnessCurve();
};

void TestFirmwareCore::readsEveryCodeOfTheTable()
{
    QByteArray all;
    for (const CommandCode &code : kCommandCodes)
        all += code.digits;
    QCOMPARE(readLine(all), all);
}

void TestFirmwareCore::readerResynchronises_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("codes");

    QTest::newRow("back to back") << QByteArray("700111900555") << QByteArray("700111900555");
    QTest::newRow("lost byte, then silence") << QByteArray("90~750") << QByteArray("750");
    QTest::newRow("stray byte, then silence") << QByteArray("7~111222") << QByteArray("111222");
    QTest::newRow("gap of 49 ms keeps the partial code")
        << QByteArray("7-5-0") << QByteArray("750");
    QTest::newRow("gap of 50 ms inside a code") << QByteArray("75~900") << QByteArray("900");
    QTest::newRow("lost byte without silence shifts") << QByteArray("70900") << QByteArray();
    QTest::newRow("non-digit drops the partial code") << QByteArray("85x900") << QByteArray("900");
    QTest::newRow("line ends between codes") << QByteArray("700\r\n888") << QByteArray("700888");
    QTest::newRow("unknown codes ignored") << QByteArray("123000999") << QByteArray("999");
    QTest::newRow("high bytes") << QByteArray("\xff\xb7"
                                              "145")
                                << QByteArray("145");
}

void TestFirmwareCore::readerResynchronises()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, codes);
    QCOMPARE(readLine(line), codes);
    // the same across the wrap of the 16-bit millisecond clock
    QCOMPARE(readLine(line, 65500), codes);
}

void TestFirmwareCore::readerTakesTheGreetingProbe_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("read"); // '?': the probe

    QTest::newRow("alone") << QByteArray("\n\n\n") << QByteArray("?");
    QTest::newRow("between codes") << QByteArray("700\n\n\n750") << QByteArray("700?750");
    QTest::newRow("drops the partial code it falls in")
        << QByteArray("75\n\n\n750") << QByteArray("?750");
    QTest::newRow("gaps of 49 ms") << QByteArray("\n-\n-\n") << QByteArray("?");
    QTest::newRow("twice") << QByteArray("\n\n\n\n\n\n") << QByteArray("??");
    QTest::newRow("a fourth line feed starts no second probe")
        << QByteArray("\n\n\n\n900") << QByteArray("?900");
    QTest::newRow("two line feeds") << QByteArray("\n\n700") << QByteArray("700");
    QTest::newRow("silence inside") << QByteArray("\n\n~\n") << QByteArray();
    QTest::newRow("a digit inside") << QByteArray("\n\n7\n") << QByteArray();
    QTest::newRow("another byte inside") << QByteArray("\n\n\r\n") << QByteArray();
    QTest::newRow("line endings between codes")
        << QByteArray("700\r\n\r\n\r\n750") << QByteArray("700750");
    QTest::newRow("the greeting heard back")
        << QByteArray(kBoardGreeting) + kBoardGreeting + "145" << QByteArray("145");
}

void TestFirmwareCore::readerTakesTheGreetingProbe()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, read);
    QCOMPARE(readLine(line), read);
    QCOMPARE(readLine(line, 65500), read);
}

void TestFirmwareCore::levelsFollowCodes_data()
{
    QTest::addColumn<QByteArray>("codes");
    QTest::addColumn<Rgb>("levels");

    QTest::newRow("power-on") << QByteArray() << Rgb {0, 0, 0};
    QTest::newRow("black") << QByteArray("900700") << Rgb {0, 0, 0};
    QTest::newRow("red") << QByteArray("750") << Rgb {255, 0, 0};
    QTest::newRow("green") << QByteArray("800") << Rgb {0, 255, 0};
    QTest::newRow("blue") << QByteArray("850") << Rgb {0, 0, 255};
    QTest::newRow("white") << QByteArray("900") << Rgb {255, 255, 255};
    QTest::newRow("fuchsia") << QByteArray("145") << Rgb {255, 0, 255};
    QTest::newRow("yellow") << QByteArray("150") << Rgb {255, 255, 0};
    QTest::newRow("aqua") << QByteArray("155") << Rgb {0, 255, 255};
    QTest::newRow("red up") << QByteArray("111") << Rgb {5, 0, 0};
    QTest::newRow("green up") << QByteArray("222") << Rgb {0, 5, 0};
    QTest::newRow("blue up") << QByteArray("333") << Rgb {0, 0, 5};
    QTest::newRow("red down from red") << QByteArray("750444") << Rgb {250, 0, 0};
    QTest::newRow("green down from green") << QByteArray("800555") << Rgb {0, 250, 0};
    QTest::newRow("blue down from blue") << QByteArray("850666") << Rgb {0, 0, 250};
    QTest::newRow("down at 0 stays") << QByteArray("444555666") << Rgb {0, 0, 0};
    QTest::newRow("up at 255 stays") << QByteArray("900111222333") << Rgb {255, 255, 255};
    QTest::newRow("5 down to 0") << QByteArray("111222333444555666") << Rgb {0, 0, 0};
    QTest::newRow("preset after steps") << QByteArray("111111222145") << Rgb {255, 0, 255};
    QTest::newRow("steps leave other channels") << QByteArray("155444666") << Rgb {0, 255, 250};
    QTest::newRow("reset") << QByteArray("900999") << Rgb {0, 0, 0};
    QTest::newRow("sequence keeps the levels") << QByteArray("150130") << Rgb {255, 255, 0};
}

void TestFirmwareCore::levelsFollowCodes()
{
    QFETCH(QByteArray, codes);
    QFETCH(Rgb, levels);
    LightShow light;
    applyCodes(light, codes);
    QCOMPARE(light.levels(), levels);
    if (light.mode() == LightShow::Mode::Levels)
        QCOMPARE(light.output(), levels);
}

void TestFirmwareCore::everyPresetSetsItsLevels_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<Rgb>("levels");
    for (const Preset &preset : kPresets) {
        QTest::newRow(preset.oscName) << QByteArray(commandDigits(preset.command))
                                      << Rgb {preset.red, preset.green, preset.blue};
    }
}

// Each preset of the shared table, read from the line, shows its levels and ends a running
// sequence, from levels that no preset has.
void TestFirmwareCore::everyPresetSetsItsLevels()
{
    QFETCH(QByteArray, code);
    QFETCH(Rgb, levels);
    LightShow light;
    applyCodes(light, "111222222333333333130");
    QCOMPARE(light.mode(), LightShow::Mode::ColourWheel);
    applyCodes(light, code, 10);
    QCOMPARE(light.levels(), levels);
    QCOMPARE(light.mode(), LightShow::Mode::Levels);
    QCOMPARE(light.output(), levels);
}

// Up moves only from 245 or below (so it ends at 250), down only from 5 or above: the same
// levels the window reaches with the same clicks.
void TestFirmwareCore::stepsStopAtTheirBounds()
{
    LightShow light;
    for (int i = 1; i <= 60; ++i) {
        applyCodes(light, "111");
        QCOMPARE(int(light.levels().red), qMin(5 * i, 250));
    }
    for (int i = 1; i <= 60; ++i) {
        applyCodes(light, "444");
        QCOMPARE(int(light.levels().red), qMax(250 - 5 * i, 0));
    }
    applyCodes(light, "900444111"); // 255 -> 250, which is past the last up
    QCOMPARE(light.levels(), (Rgb {250, 255, 255}));
    applyCodes(light, "666666666666333"); // 255 -> 235 -> 240
    QCOMPARE(light.levels(), (Rgb {250, 255, 240}));
}

void TestFirmwareCore::sequencesRunUntilAnotherCode_data()
{
    QTest::addColumn<QByteArray>("codes"); // the levels' codes, then the sequence's
    QTest::addColumn<QList<int>>("times"); // ms after the start
    QTest::addColumn<QList<Rgb>>("outputs"); // what the light shows then

    QTest::newRow("130 colour wheel")
        << QByteArray("130") << QList<int> {0, 500, 1000, 2000, 3000, 4000, 5000, 5500, 6000}
        << QList<Rgb> {{255, 0, 0}, {255, 127, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255},
               {0, 0, 255}, {255, 0, 255}, {255, 0, 128}, {255, 0, 0}};
    QTest::newRow("135 strobe") << QByteArray(
        "135") << QList<int> {0, 59, 60, 249, 250, 500, 750, 1000, 1250, 1500, 1750}
                                << QList<Rgb> {{255, 0, 0}, {255, 0, 0}, {0, 0, 0}, {0, 0, 0},
                                       {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255},
                                       {255, 0, 255}, {255, 255, 255}, {255, 0, 0}};
    QTest::newRow("140 breathing white")
        << QByteArray("140") << QList<int> {0, 1000, 2000, 3000, 4000}
        << QList<Rgb> {{0, 0, 0}, {127, 127, 127}, {255, 255, 255}, {127, 127, 127}, {0, 0, 0}};
    QTest::newRow("140 breathing the levels' colour")
        << QByteArray("750222140") << QList<int> {0, 2000, 3000}
        << QList<Rgb> {{0, 0, 0}, {255, 5, 0}, {127, 2, 0}};
    QTest::newRow("142 chase") << QByteArray("142")
                               << QList<int> {0, 399, 400, 800, 1200, 1600, 2000, 2400}
                               << QList<Rgb> {{255, 0, 0}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0},
                                      {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {255, 0, 0}};
}

void TestFirmwareCore::sequencesRunUntilAnotherCode()
{
    QFETCH(QByteArray, codes);
    QFETCH(QList<int>, times);
    QFETCH(QList<Rgb>, outputs);

    const uint32_t start = 70000; // past a wrap of the board's 16-bit clock
    LightShow light;
    applyCodes(light, codes, start);
    QVERIFY(light.mode() != LightShow::Mode::Levels);
    for (int i = 0; i < times.size(); ++i) {
        light.tick(start + times[i]);
        QVERIFY2(light.output() == outputs[i], qPrintable(QString("at %1 ms").arg(times[i])));
    }

    // A step ends the sequence even at its bound, and the light shows the levels again.
    const Rgb levels = light.levels();
    applyCodes(light, "444", start + 3000);
    light.tick(start + 3100);
    QCOMPARE(light.mode(), LightShow::Mode::Levels);
    QCOMPARE(light.output(), light.levels());
    QVERIFY(light.levels().red == (levels.red >= 5 ? levels.red - 5 : levels.red));

    applyCodes(light, codes, start + 4000);
    applyCodes(light, "999", start + 4100);
    light.tick(start + 4200);
    QCOMPARE(light.mode(), LightShow::Mode::Levels);
    QCOMPARE(light.output(), (Rgb {0, 0, 0}));
}

// Raw audio at 120 beats a minute: 60 ms bursts of a 300-count swing every 500 ms over a quiet
// 4-count noise. Each burst is one beat, stepping through the seven colours; the light is
// bright during a burst and fades between bursts.
void TestFirmwareCore::audioStepsTheColourOnBeats()
{
    LightShow light;
    uint32_t now = 0;
    for (; now < 2000; ++now) // the quiet room before the mode starts
        listen(light, 4, now);
    applyCodes(light, "888", now);
    QCOMPARE(light.mode(), LightShow::Mode::AudioRhythm);

    for (int beat = 1; beat <= 10; ++beat) {
        for (int ms = 0; ms < 500; ++ms, ++now) {
            listen(light, ms < 60 ? 300 : 4, now);
            if (ms == 30) {
                QCOMPARE(int(light.beats()), beat);
                const Rgb colour = LightShow::kColours[beat % LightShow::kColourCount];
                QCOMPARE(light.output(), colour);
            }
            if (ms == 499) {
                const Rgb out = light.output();
                QVERIFY2(out.red + out.green + out.blue < 60,
                    QByteArray::number(out.red + out.green + out.blue).constData());
            }
        }
    }
    QCOMPARE(int(light.beats()), 10);

    applyCodes(light, "750", now);
    listen(light, 300, now + 1);
    QCOMPARE(light.output(), (Rgb {255, 0, 0}));
}

// A steady loud tone is one beat at its start, then none, with the light held bright; quiet
// noise is no beat at all.
void TestFirmwareCore::audioIgnoresSteadySound()
{
    LightShow light;
    uint32_t now = 0;
    applyCodes(light, "888", now);
    for (; now < 3000; ++now)
        listen(light, 6, now);
    QCOMPARE(int(light.beats()), 0);
    for (; now < 8000; ++now)
        listen(light, 250, now);
    QCOMPARE(int(light.beats()), 1);
    const Rgb out = light.output(); // green, held bright
    QVERIFY2(out.red == 0 && out.green > 200 && out.blue == 0, colourText(out).constData());
}

// The controller applies a code at its own clock, which only the passing milliseconds move; a
// broken byte drops the code it falls in; the probe leaves the light; the microphone's samples
// reach the audio mode.
void TestFirmwareCore::controllerRunsCodesOnItsClock()
{
    LedController controller;
    const auto feed = [&](const QByteArray &bytes) {
        QByteArray codes;
        for (const char byte : bytes) {
            Command command;
            const CodeReader::Result result = controller.receive(
                static_cast<uint8_t>(byte), static_cast<uint16_t>(controller.now()), command);
            if (result == CodeReader::Result::Code)
                codes += commandDigits(command);
            else if (result == CodeReader::Result::Probe)
                codes += '?';
        }
        return codes;
    };
    const auto pass = [&](int ms, uint16_t lowest = 1023, uint16_t highest = 0) {
        for (int i = 0; i < ms; ++i)
            controller.millisecond(lowest, highest);
    };

    pass(70000); // past a wrap of the 16-bit clock
    QCOMPARE(controller.now(), 70000u);
    QCOMPARE(feed(QByteArray("75") + char(LedController::kBrokenByte) + "750"), QByteArray("750"));
    QCOMPARE(controller.output(), (Rgb {255, 0, 0}));
    QCOMPARE(feed("\n\n\n"), QByteArray("?")); // the board layer answers; the light stays
    QCOMPARE(controller.output(), (Rgb {255, 0, 0}));

    QCOMPARE(feed("130"), QByteArray("130"));
    pass(1500); // half-way through the wheel's second segment: red falls, green is full
    QCOMPARE(controller.output(), (Rgb {128, 255, 0}));

    QCOMPARE(feed("888"), QByteArray("888"));
    pass(200);
    QCOMPARE(controller.output(), (Rgb {0, 0, 0}));
    pass(50, 112, 912);
    QCOMPARE(controller.light().beats(), uint16_t(1));
    const Rgb loud = controller.output(); // the second colour, near full
    QVERIFY2(loud.red == 0 && loud.green > 240 && loud.blue == 0, colourText(loud).constData());
}

void TestFirmwareCore::brightnessCurve()
{
    QCOMPARE(dutyForLevel(0), uint16_t(0));
    QCOMPARE(dutyForLevel(255), kFullDuty);
    // CIE lightness: level 128 (L* 50) is 18.4 % of the light, level 64 (L* 25.1) 4.4 %.
    QCOMPARE(qRound(dutyForLevel(128) * 1000.0 / kFullDuty), 186);
    QCOMPARE(qRound(dutyForLevel(64) * 1000.0 / kFullDuty), 44);
    for (int level = 1; level < 256; ++level) {
        QVERIFY(dutyForLevel(level) > dutyForLevel(level - 1));
        QCOMPARE(int(levelForDuty(dutyForLevel(level))), level);
        // read back with a little error either side, as a measured duty is
        QCOMPARE(int(levelForDuty(dutyForLevel(level) + 3)), level);
        QCOMPARE(int(levelForDuty(dutyForLevel(level) > 3 ? dutyForLevel(level) - 3 : 0)), level);
    }
}

QTEST_APPLESS_MAIN(TestFirmwareCore)

#include "tst_firmware_core.moc"
