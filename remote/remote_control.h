#pragma once

#include "controls.h"

#include <optional>
#include <span>
#include <string_view>

// The controls that a remote message presses are the cans' controls (protocol/controls.h).
// "Seleccionar COM de Arduino" is not among them: it opens a dialog, which nobody at the window
// may be there to answer.
using RemoteControl = Control;

// The channels a remote press can name, 1 to kRemoteChannels.
inline constexpr int kRemoteChannels = 4;

// A press from the show: a control, on the selected channels (channel 0) or on one channel alone.
struct RemotePress
{
    RemoteControl control;
    int channel = 0;

    friend bool operator==(const RemotePress &, const RemotePress &) = default;
};

// One control's row of the remote-control table: everything that names it from outside.
struct RemoteControlEntry
{
    RemoteControl control;
    // The MIDI note (or controller) number that presses it. Each control has its own, written
    // down once: show files keep them, so a new control takes a free number and moves none.
    int midiNumber;
    // The OSC address that presses it on the selected channels, such as "/latasrgb/preset/red";
    // "/latasrgb/N/preset/red" presses it on channel N alone.
    std::string_view oscAddress;
};

// The table, one row per control in the order of RemoteControl.
std::span<const RemoteControlEntry> remoteControls();
const RemoteControlEntry &remoteControl(RemoteControl control);

std::string_view oscAddress(RemoteControl control);
// The press at an OSC address, matched literally (no OSC pattern matching): a control's address
// presses it on the selected channels, the same address with the channel after "/latasrgb/"
// ("/latasrgb/2/preset/red") on that channel alone.
std::optional<RemotePress> pressAtOscAddress(std::string_view address);

int midiNumber(RemoteControl control);
std::optional<RemoteControl> controlAtMidiNumber(int number);
