#pragma once

#include <optional>
#include <span>
#include <string_view>

// The window's controls that a remote message presses. "Seleccionar COM de Arduino" is not among
// them: it opens a dialog, which nobody at the window may be there to answer.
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
    Reset, // the last: a new control goes before it
};

// One control's row of the remote-control table: everything that names it from outside.
struct RemoteControlEntry
{
    RemoteControl control;
    // The MIDI note (or controller) number that presses it. Each control has its own, written
    // down once: show files keep them, so a new control takes a free number and moves none.
    int midiNumber;
    // The OSC address that presses it, such as "/latasrgb/preset/red".
    std::string_view oscAddress;
    // Its button's object name in the window, such as "presetRedButton".
    std::string_view buttonName;
};

// The table, one row per control in the order of RemoteControl.
std::span<const RemoteControlEntry> remoteControls();
const RemoteControlEntry &remoteControl(RemoteControl control);

std::string_view oscAddress(RemoteControl control);
// The control at an OSC address, matched literally (no OSC pattern matching).
std::optional<RemoteControl> controlAtOscAddress(std::string_view address);

int midiNumber(RemoteControl control);
std::optional<RemoteControl> controlAtMidiNumber(int number);

std::string_view buttonName(RemoteControl control);
