#include "remote_control.h"

#include <array>

namespace {

// In the order of RemoteControl.
constexpr std::array<std::string_view, kRemoteControlCount> kOscAddresses = {
    "/latasrgb/preset/black",
    "/latasrgb/preset/red",
    "/latasrgb/preset/green",
    "/latasrgb/preset/blue",
    "/latasrgb/preset/white",
    "/latasrgb/preset/fuchsia",
    "/latasrgb/preset/yellow",
    "/latasrgb/preset/aqua",
    "/latasrgb/red/up",
    "/latasrgb/red/down",
    "/latasrgb/green/up",
    "/latasrgb/green/down",
    "/latasrgb/blue/up",
    "/latasrgb/blue/down",
    "/latasrgb/sequence/pc",
    "/latasrgb/sequence/1",
    "/latasrgb/sequence/2",
    "/latasrgb/sequence/3",
    "/latasrgb/sequence/4",
    "/latasrgb/audio",
    "/latasrgb/activate",
    "/latasrgb/reset",
};

} // namespace

std::string_view oscAddress(RemoteControl control)
{
    return kOscAddresses[std::size_t(control)];
}

std::optional<RemoteControl> controlAtOscAddress(std::string_view address)
{
    for (std::size_t i = 0; i < kOscAddresses.size(); ++i) {
        if (kOscAddresses[i] == address)
            return RemoteControl(i);
    }
    return std::nullopt;
}

int midiNumber(RemoteControl control)
{
    return kFirstMidiNumber + int(control);
}

std::optional<RemoteControl> controlAtMidiNumber(int number)
{
    const int index = number - kFirstMidiNumber;
    if (index < 0 || index >= kRemoteControlCount)
        return std::nullopt;
    return RemoteControl(index);
}
