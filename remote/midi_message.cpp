#include "midi_message.h"

namespace {
constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kControlChange = 0xb0;
} // namespace

std::optional<RemoteControl> midiPress(const unsigned char *message, std::size_t size, int channel)
{
    if (size != 3 || (message[0] & 0x0f) != channel - 1)
        return std::nullopt;
    const unsigned char kind = message[0] & 0xf0;
    const bool down
        = (kind == kNoteOn && message[2] > 0) || (kind == kControlChange && message[2] >= 64);
    if (!down)
        return std::nullopt;
    return controlAtMidiNumber(message[1]);
}
