#pragma once

#include "remote_control.h"

#include <cstddef>
#include <optional>

// The press a MIDI message makes when the controller's channel is `channel` (1 to 16): a note-on
// with a velocity above 0, or a control change with a value of 64 or more, on the control's
// number. On `channel` itself it presses on the selected channels; on the next kRemoteChannels
// MIDI channels it presses on LatasRGB's channel 1 to 4 alone (channel + 1 is channel 1's).
// Everything else (other MIDI channels, note-off, velocity 0, other numbers, other messages)
// presses nothing. Neither allocates nor locks: it runs on JACK's real-time thread.
std::optional<RemotePress> midiPress(const unsigned char *message, std::size_t size, int channel);
