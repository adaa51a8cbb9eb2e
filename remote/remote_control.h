#pragma once

#include <optional>
#include <string_view>

// The window's controls that a remote message presses, in the order of the remote-control
// tables: the OSC addresses and the MIDI numbers from 36 upward follow it. "Seleccionar COM de
// Arduino" is not among them: it opens a dialog, which nobody at the window may be there to answer.
enum class RemoteControl {
    PresetBlack,
    PresetRed,
    PresetGreen,
    PresetBlue,
    PresetWhite,
    PresetFuchsia,
    PresetYellow,
    PresetAqua,
    RedUp,
    RedDown,
    GreenUp,
    GreenDown,
    BlueUp,
    BlueDown,
    PcSequence,
    Sequence1,
    Sequence2,
    Sequence3,
    Sequence4,
    AudioRhythm,
    Activate,
    Reset,
};

inline constexpr int kRemoteControlCount = int(RemoteControl::Reset) + 1;
// The MIDI note (or controller) number of the first control; the others follow in order.
inline constexpr int kFirstMidiNumber = 36;

// The OSC address that presses the control, such as "/latasrgb/preset/red".
std::string_view oscAddress(RemoteControl control);
// The control at an OSC address, matched literally (no OSC pattern matching).
std::optional<RemoteControl> controlAtOscAddress(std::string_view address);

// The MIDI note or controller number that presses the control.
int midiNumber(RemoteControl control);
std::optional<RemoteControl> controlAtMidiNumber(int number);
