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
    constexpr void append(std::string_view text, bool capital = false)
    {
        for (const char c : text) {
            m_chars[m_size++] = capital && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
            capital = false;
        }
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
    Name buttonName;
};

constexpr Row control(
    RemoteControl control, int midiNumber, std::string_view address, std::string_view button)
{
    Row row {control, midiNumber, {}, {}};
    row.oscAddress.append(address);
    row.buttonName.append(button);
    return row;
}

// A preset's control: its address and its button are named after the preset's OSC name in the
// presets' table ("red": "/latasrgb/preset/red", presetRedButton).
constexpr Row preset(RemoteControl control, int midiNumber, Command command)
{
    const std::string_view name = findPreset(command)->oscName;
    Row row {control, midiNumber, {}, {}};
    row.oscAddress.append("/latasrgb/preset/");
    row.oscAddress.append(name);
    row.buttonName.append("preset");
    row.buttonName.append(name, true);
    row.buttonName.append("Button");
    return row;
}

constexpr Row kRows[] = {
    preset(RemoteControl::PresetBlack, 36, Command::Black),
    preset(RemoteControl::PresetRed, 37, Command::Red),
    preset(RemoteControl::PresetGreen, 38, Command::Green),
    preset(RemoteControl::PresetBlue, 39, Command::Blue),
    preset(RemoteControl::PresetWhite, 40, Command::White),
    preset(RemoteControl::PresetFuchsia, 41, Command::Fuchsia),
    preset(RemoteControl::PresetYellow, 42, Command::Yellow),
    preset(RemoteControl::PresetAqua, 43, Command::Aqua),
    control(RemoteControl::RedUp, 44, "/latasrgb/red/up", "redUpButton"),
    control(RemoteControl::RedDown, 45, "/latasrgb/red/down", "redDownButton"),
    control(RemoteControl::GreenUp, 46, "/latasrgb/green/up", "greenUpButton"),
    control(RemoteControl::GreenDown, 47, "/latasrgb/green/down", "greenDownButton"),
    control(RemoteControl::BlueUp, 48, "/latasrgb/blue/up", "blueUpButton"),
    control(RemoteControl::BlueDown, 49, "/latasrgb/blue/down", "blueDownButton"),
    control(RemoteControl::PcSequence, 50, "/latasrgb/sequence/pc", "pcSequenceButton"),
    control(RemoteControl::Sequence1, 51, "/latasrgb/sequence/1", "sequence1Button"),
    control(RemoteControl::Sequence2, 52, "/latasrgb/sequence/2", "sequence2Button"),
    control(RemoteControl::Sequence3, 53, "/latasrgb/sequence/3", "sequence3Button"),
    control(RemoteControl::Sequence4, 54, "/latasrgb/sequence/4", "sequence4Button"),
    control(RemoteControl::AudioRhythm, 55, "/latasrgb/audio", "audioRhythmButton"),
    control(RemoteControl::Activate, 56, "/latasrgb/activate", "activateButton"),
    control(RemoteControl::Reset, 57, "/latasrgb/reset", "resetButton"),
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
                || kRows[i].oscAddress.view() == kRows[j].oscAddress.view()
                || kRows[i].buttonName.view() == kRows[j].buttonName.view())
                return false;
        }
    }
    return true;
}
static_assert(rowsAreWhole(),
    "the remote controls need one row each, in the order of RemoteControl, with a MIDI number, "
    "an OSC address and a button of their own");

constexpr std::array<RemoteControlEntry, kCount> makeEntries()
{
    std::array<RemoteControlEntry, kCount> entries {};
    for (std::size_t i = 0; i < kCount; ++i) {
        entries[i] = {kRows[i].control, kRows[i].midiNumber, kRows[i].oscAddress.view(),
            kRows[i].buttonName.view()};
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

std::optional<RemoteControl> controlAtOscAddress(std::string_view address)
{
    for (const RemoteControlEntry &entry : kEntries) {
        if (entry.oscAddress == address)
            return entry.control;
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

std::string_view buttonName(RemoteControl control)
{
    return remoteControl(control).buttonName;
}
