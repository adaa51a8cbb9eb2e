#include "midi_message.h"

namespace {
constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kControlChange = 0xb0;
} // namespace

std::optional<RemotePress> midiPress(const unsigned char *message, std::size_t size, int channel)
{
    if (size != 3)
        return std::nullopt;
    const int can = (message[0] & 0x0f) + 1 - channel;
    if (can < 0 || can > kRemoteChannels)
        return std::nullopt;
    const unsigned char kind = message[0] & 0xf0;
    const bool down
        = (kind == kNoteOn && message[2] > 0) || (kind == kControlChange && message[2] >= 64);
    if (!down)
        return std::nullopt;
    if (const std::optional<RemoteControl> control = controlAtMidiNumber(message[1]))
        return RemotePress {*control, can};
    return std::nullopt;
}
