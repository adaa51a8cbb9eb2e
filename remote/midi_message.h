#pragma once

#include "remote_control.h"

#include <cstddef>
#include <optional>

// The control a MIDI message presses on the channel (1 to 16): a note-on with a velocity above
// 0, or a control change with a value of 64 or more, on the control's number. Everything else
// (other channels, note-off, velocity 0, other numbers, other messages) presses nothing.
std::optional<RemoteControl> midiPress(const unsigned char *message, std::size_t size, int channel);
