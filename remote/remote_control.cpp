#include "remote_control.h"

#include "presets.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace {

// A name put together when compiling, kept in the table itself.
class Name
{
public:
    constexpr void append(std::string_view text)
    {
        for (const char c : text)
            m_chars[m_size++] = c;
    }
    constexpr std::string_view view() const { return {m_chars.data(), m_size}; }

private:
    std::array<char, 40> m_chars {};
    std::size_t m_size = 0;
};

struct Row
{
    RemoteControl control;
    int midiNumber;
    Name oscAddress;
};

constexpr Row control(RemoteControl control, int midiNumber, std::string_view address)
{
    Row row {control, midiNumber, {}};
    row.oscAddress.append(address);
    return row;
}

// A preset's control: its address is named after the preset's OSC name in the presets' table
// ("red": "/latasrgb/preset/red").
constexpr Row preset(RemoteControl control, int midiNumber)
{
    Row row {control, midiNumber, {}};
    row.oscAddress.append("/latasrgb/preset/");
    row.oscAddress.append(presetOf(control)->oscName);
    return row;
}

constexpr Row kRows[] = {
    preset(RemoteControl::PresetBlack, 36),
    preset(RemoteControl::PresetRed, 37),
    preset(RemoteControl::PresetGreen, 38),
    preset(RemoteControl::PresetBlue, 39),
    preset(RemoteControl::PresetWhite, 40),
    preset(RemoteControl::PresetFuchsia, 41),
    preset(RemoteControl::PresetYellow, 42),
    preset(RemoteControl::PresetAqua, 43),
    control(RemoteControl::RedUp, 44, "/latasrgb/red/up"),
    control(RemoteControl::RedDown, 45, "/latasrgb/red/down"),
    control(RemoteControl::GreenUp, 46, "/latasrgb/green/up"),
    control(RemoteControl::GreenDown, 47, "/latasrgb/green/down"),
    control(RemoteControl::BlueUp, 48, "/latasrgb/blue/up"),
    control(RemoteControl::BlueDown, 49, "/latasrgb/blue/down"),
    control(RemoteControl::PcSequence, 50, "/latasrgb/sequence/pc"),
    control(RemoteControl::Sequence1, 51, "/latasrgb/sequence/1"),
    control(RemoteControl::Sequence2, 52, "/latasrgb/sequence/2"),
    control(RemoteControl::Sequence3, 53, "/latasrgb/sequence/3"),
    control(RemoteControl::Sequence4, 54, "/latasrgb/sequence/4"),
    control(RemoteControl::AudioRhythm, 55, "/latasrgb/audio"),
    control(RemoteControl::Activate, 56, "/latasrgb/activate"),
    control(RemoteControl::Reset, 57, "/latasrgb/reset"),
};

constexpr std::size_t kCount = std::size(kRows);

// One row per control, in the order of the enumeration; MIDI numbers (0..127) and addresses of
// their own.
constexpr bool rowsAreWhole()
{
    if (kCount != std::size_t(RemoteControl::Reset) + 1)
        return false;
    for (std::size_t i = 0; i < kCount; ++i) {
        if (kRows[i].control != RemoteControl(i) || kRows[i].midiNumber < 0
            || kRows[i].midiNumber > 127)
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (kRows[i].midiNumber == kRows[j].midiNumber
                || kRows[i].oscAddress.view() == kRows[j].oscAddress.view())
                return false;
        }
    }
    return true;
}
static_assert(rowsAreWhole(),
    "the remote controls need one row each, in the order of RemoteControl, with a MIDI number "
    "and an OSC address of their own");

constexpr std::array<RemoteControlEntry, kCount> makeEntries()
{
    std::array<RemoteControlEntry, kCount> entries {};
    for (std::size_t i = 0; i < kCount; ++i) {
        entries[i] = {kRows[i].control, kRows[i].midiNumber, kRows[i].oscAddress.view()};
    }
    return entries;
}

constexpr std::array<RemoteControlEntry, kCount> kEntries = makeEntries();

} // namespace

std::span<const RemoteControlEntry> remoteControls()
{
    return kEntries;
}

const RemoteControlEntry &remoteControl(RemoteControl control)
{
    return kEntries[std::size_t(control)];
}

std::string_view oscAddress(RemoteControl control)
{
    return remoteControl(control).oscAddress;
}

std::optional<RemotePress> pressAtOscAddress(std::string_view address)
{
    // "/latasrgb/2/preset/red" is "/latasrgb/preset/red" on channel 2.
    constexpr std::string_view kRoot = "/latasrgb/";
    int channel = 0;
    std::string_view rest = address;
    if (address.size() > kRoot.size() + 2 && address.substr(0, kRoot.size()) == kRoot
        && address[kRoot.size()] >= '1' && address[kRoot.size()] <= '0' + kRemoteChannels
        && address[kRoot.size() + 1] == '/') {
        channel = address[kRoot.size()] - '0';
        rest = address.substr(kRoot.size() + 2);
    } else if (address.substr(0, kRoot.size()) == kRoot) {
        rest = address.substr(kRoot.size());
    } else {
        return std::nullopt;
    }
    for (const RemoteControlEntry &entry : kEntries) {
        if (entry.oscAddress.substr(kRoot.size()) == rest)
            return RemotePress {entry.control, channel};
    }
    return std::nullopt;
}

int midiNumber(RemoteControl control)
{
    return remoteControl(control).midiNumber;
}

std::optional<RemoteControl> controlAtMidiNumber(int number)
{
    for (const RemoteControlEntry &entry : kEntries) {
        if (entry.midiNumber == number)
            return entry.control;
    }
    return std::nullopt;
}
