#include "light_show.h"

#include "flash_table.h"
#include "presets.h"

namespace {

constexpr uint8_t kStep = 5;
constexpr uint8_t kHighestBeforeUp = 245;
constexpr uint8_t kLowestBeforeDown = 5;

// Audio rhythm tuning, in 10-bit ADC counts (1 count = 4.9 mV at 5 V).
constexpr uint32_t kBeatMinimum = 40ul << 8; // a beat stands at least this far above the average
constexpr uint32_t kPeakFloor = 60ul << 8; // quieter than this never shows full brightness
constexpr uint32_t kNoiseGate = 8ul << 8; // hiss up to this is dark

// Each preset's levels by its command, taken from the shared table when compiling, so that the
// board keeps only the levels, in program memory, and none of the names.
struct PresetLevelTable
{
    uint8_t levels[kCommandCount][3];
};

constexpr PresetLevelTable makePresetLevelTable()
{
    PresetLevelTable table {};
    for (const Preset &preset : kPresets) {
        const int command = static_cast<int>(preset.command);
        table.levels[command][0] = preset.red;
        table.levels[command][1] = preset.green;
        table.levels[command][2] = preset.blue;
    }
    return table;
}

constexpr PresetLevelTable kPresetLevels LATAS_FLASH = makePresetLevelTable();

uint8_t scale(uint8_t value, uint8_t factor)
{
    return static_cast<uint8_t>((static_cast<uint16_t>(value) * factor + 127) / 255);
}

} // namespace

const Rgb LightShow::kColours[kColourCount] = {
    {255, 0, 0},
    {0, 255, 0},
    {0, 0, 255},
    {255, 255, 0},
    {0, 255, 255},
    {255, 0, 255},
    {255, 255, 255},
};

const Rgb LightShow::kChaseColours[kChaseCount] = {
    {255, 0, 0},
    {255, 255, 0},
    {0, 255, 0},
    {0, 255, 255},
    {0, 0, 255},
    {255, 0, 255},
};

void LightShow::apply(Command command, uint32_t nowMs)
{
    switch (command) {
    case Command::RedUp:
        step(m_levels.red, true);
        break;
    case Command::RedDown:
        step(m_levels.red, false);
        break;
    case Command::GreenUp:
        step(m_levels.green, true);
        break;
    case Command::GreenDown:
        step(m_levels.green, false);
        break;
    case Command::BlueUp:
        step(m_levels.blue, true);
        break;
    case Command::BlueDown:
        step(m_levels.blue, false);
        break;
    // The presets: their levels come from their table.
    case Command::Black:
    case Command::Red:
    case Command::Green:
    case Command::Blue:
    case Command::White:
    case Command::Fuchsia:
    case Command::Yellow:
    case Command::Aqua:
        setPreset(command);
        break;
    case Command::Sequence1:
        start(Mode::ColourWheel, nowMs);
        break;
    case Command::Sequence2:
        start(Mode::Strobe, nowMs);
        break;
    case Command::Sequence3:
        start(Mode::Breathing, nowMs);
        break;
    case Command::Sequence4:
        start(Mode::Chase, nowMs);
        break;
    case Command::AudioRhythm:
        start(Mode::AudioRhythm, nowMs);
        break;
    case Command::Reset:
        setLevels(0, 0, 0);
        break;
    }
}

void LightShow::setPreset(Command command)
{
    const uint8_t *levels = kPresetLevels.levels[static_cast<int>(command)];
    setLevels(readFlashByte(&levels[0]), readFlashByte(&levels[1]), readFlashByte(&levels[2]));
}

void LightShow::setLevels(uint8_t red, uint8_t green, uint8_t blue)
{
    m_levels = {red, green, blue};
    m_mode = Mode::Levels;
    m_output = m_levels;
}

// A step moves its channel only when the test passes, exactly as the window's step does, and
// ends any running mode even when the level stays.
void LightShow::step(uint8_t &level, bool up)
{
    if (up ? level <= kHighestBeforeUp : level >= kLowestBeforeDown)
        level = up ? level + kStep : level - kStep;
    m_mode = Mode::Levels;
    m_output = m_levels;
}

void LightShow::start(Mode mode, uint32_t nowMs)
{
    m_mode = mode;
    m_startMs = nowMs;
    // Breathing fades the colour of the levels, or white when they are all off.
    m_breathColour = m_levels == Rgb {0, 0, 0} ? Rgb {255, 255, 255} : m_levels;
    if (mode == Mode::AudioRhythm) {
        m_colour = 0;
        m_beats = 0;
        m_armed = true;
        m_lastBeatMs = nowMs - kBeatHoldOffMs;
        showAudio();
    } else {
        tick(nowMs);
    }
}

void LightShow::tick(uint32_t nowMs)
{
    const uint32_t elapsed = nowMs - m_startMs;
    switch (m_mode) {
    case Mode::Levels:
    case Mode::AudioRhythm:
        break;
    case Mode::ColourWheel: {
        // Red, yellow, green, aqua, blue, fuchsia and back to red: one channel ramps per segment.
        const uint8_t segment = static_cast<uint8_t>(elapsed / kWheelSegmentMs % 6);
        const uint8_t rise
            = static_cast<uint8_t>(elapsed % kWheelSegmentMs * 255 / (kWheelSegmentMs - 1));
        const uint8_t fall = static_cast<uint8_t>(255 - rise);
        const Rgb wheel[6] = {{255, rise, 0}, {fall, 255, 0}, {0, 255, rise}, {0, fall, 255},
            {rise, 0, 255}, {255, 0, fall}};
        m_output = wheel[segment];
        break;
    }
    case Mode::Strobe: {
        const uint32_t stepIndex = elapsed / kStrobeStepMs;
        const bool lit = elapsed % kStrobeStepMs < kStrobeFlashMs;
        m_output = lit ? kColours[stepIndex % kColourCount] : Rgb {0, 0, 0};
        break;
    }
    case Mode::Breathing: {
        const uint32_t phase = elapsed % kBreathMs;
        const uint32_t half = kBreathMs / 2;
        const uint32_t rising = phase < half ? phase : kBreathMs - phase;
        const uint8_t brightness = static_cast<uint8_t>(rising * 255 / half);
        m_output = {scale(m_breathColour.red, brightness), scale(m_breathColour.green, brightness),
            scale(m_breathColour.blue, brightness)};
        break;
    }
    case Mode::Chase:
        m_output = kChaseColours[elapsed / kChaseStepMs % kChaseCount];
        break;
    }
}

// The deviation from the rest level follows raw audio biased at mid-supply (its swing) as well
// as an envelope module's output (its rise over its own average). The envelope attacks at once
// and falls by 1/64 each millisecond; a beat is the envelope rising well above its slow average,
// at most one per kBeatHoldOffMs. Each beat steps the colour; the brightness follows the envelope
// against the recent loudest one.
void LightShow::listen(uint16_t lowest, uint16_t highest, uint32_t nowMs)
{
    const uint32_t middle = (static_cast<uint32_t>(lowest) + highest)
        << 7; // average, 8 fraction bits
    m_rest = m_rest - (m_rest >> 10) + (middle >> 10);

    const uint32_t low = static_cast<uint32_t>(lowest) << 8;
    const uint32_t high = static_cast<uint32_t>(highest) << 8;
    const uint32_t above = high > m_rest ? high - m_rest : 0;
    const uint32_t below = low < m_rest ? m_rest - low : 0;
    const uint32_t deviation = above > below ? above : below;

    if (deviation > m_envelope)
        m_envelope = deviation;
    else
        m_envelope -= m_envelope >> 6;
    m_average = m_average - (m_average >> 9) + (m_envelope >> 9);
    m_peak -= m_peak >> 11;
    if (m_envelope > m_peak)
        m_peak = m_envelope;

    if (m_mode != Mode::AudioRhythm)
        return;

    // A beat when the envelope rises past 1.5 times its average; the next one only after it
    // has fallen back below 1.25 times the average (hysteresis against a wavering envelope).
    const uint32_t beatLevel = m_average + (m_average >> 1) + kBeatMinimum;
    const uint32_t rearmLevel = m_average + (m_average >> 2) + (kBeatMinimum >> 1);
    if (m_armed && m_envelope > beatLevel && nowMs - m_lastBeatMs >= kBeatHoldOffMs) {
        m_armed = false;
        m_lastBeatMs = nowMs;
        m_colour = static_cast<uint8_t>((m_colour + 1) % kColourCount);
        ++m_beats;
    } else if (!m_armed && m_envelope < rearmLevel) {
        m_armed = true;
    }
    showAudio();
}

void LightShow::showAudio()
{
    const uint32_t peak = m_peak > kPeakFloor ? m_peak : kPeakFloor;
    const uint32_t sound = m_envelope > kNoiseGate ? m_envelope - kNoiseGate : 0;
    uint32_t brightness = (sound >> 4) * 255 / ((peak - kNoiseGate) >> 4);
    if (brightness > 255)
        brightness = 255;
    const Rgb colour = kColours[m_colour];
    const uint8_t factor = static_cast<uint8_t>(brightness);
    m_output = {scale(colour.red, factor), scale(colour.green, factor), scale(colour.blue, factor)};
}
