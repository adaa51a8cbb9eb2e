#pragma once

// What the light shows: the three levels the codes step and set (kept exactly as the program's
// window keeps its values), the four sequences and the audio rhythm mode. Levels are 0..255 as
// the window shows them; the brightness curve turns them into duties.

#include "command_codes.h"

#include <stdint.h>

struct Rgb
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

inline bool operator==(const Rgb &a, const Rgb &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline bool operator!=(const Rgb &a, const Rgb &b)
{
    return !(a == b);
}

class LightShow
{
public:
    enum class Mode : uint8_t { Levels, ColourWheel, Strobe, Breathing, Chase, AudioRhythm };

    // Sequence timing, in milliseconds.
    static constexpr uint16_t kWheelSegmentMs = 1000; // six segments: a full turn in 6 s
    static constexpr uint16_t kStrobeStepMs = 250; // one colour per step...
    static constexpr uint16_t kStrobeFlashMs = 60; // ...lit for the first 60 ms of it
    static constexpr uint16_t kBreathMs = 4000; // up in 2 s, down in 2 s
    static constexpr uint16_t kChaseStepMs = 400;
    // Audio rhythm: the shortest time between two beats.
    static constexpr uint16_t kBeatHoldOffMs = 150;

    // The seven colours of the strobe and of the audio mode's beat steps, in their order.
    static constexpr int kColourCount = 7;
    static const Rgb kColours[kColourCount];
    // The six colours of the chase, in their order.
    static constexpr int kChaseCount = 6;
    static const Rgb kChaseColours[kChaseCount];

    // The power-on state: levels 0, 0, 0 and nothing running.
    LightShow() = default;

    // A code from the line, at the millisecond clock's time.
    void apply(Command command, uint32_t nowMs);
    // Advances a running sequence to the given time (call it every millisecond).
    void tick(uint32_t nowMs);
    // One millisecond of the microphone input on A0: the lowest and highest 10-bit sample of
    // that millisecond. Call it every millisecond in every mode, so the input's rest level is
    // known when the audio mode starts.
    void listen(uint16_t lowest, uint16_t highest, uint32_t nowMs);

    Mode mode() const { return m_mode; }
    // The stepped and preset levels.
    Rgb levels() const { return m_levels; }
    // What the light shows now.
    Rgb output() const { return m_output; }
    // Audio rhythm: beats seen since the mode started, and the envelope (0..1023 counts).
    uint16_t beats() const { return m_beats; }
    uint16_t envelope() const { return static_cast<uint16_t>(m_envelope >> 8); }

private:
    void setPreset(Command command);
    void setLevels(uint8_t red, uint8_t green, uint8_t blue);
    void step(uint8_t &level, bool up);
    void start(Mode mode, uint32_t nowMs);
    void showAudio();

    Mode m_mode = Mode::Levels;
    Rgb m_levels = {0, 0, 0};
    Rgb m_output = {0, 0, 0};
    uint32_t m_startMs = 0;
    Rgb m_breathColour = {0, 0, 0};

    // Audio rhythm; the fixed-point values hold 8 fraction bits.
    uint32_t m_rest = 512ul << 8; // the input's rest (mid-supply) level
    uint32_t m_envelope = 0; // fast-attack, slow-release follower of the deviation
    uint32_t m_average = 0; // slow average of the envelope
    uint32_t m_peak = 0; // recent loudest envelope, for the brightness scale
    uint32_t m_lastBeatMs = 0;
    bool m_armed = true;
    uint8_t m_colour = 0;
    uint16_t m_beats = 0;
};
