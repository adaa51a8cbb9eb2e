/*
 * Turns the command line's remote-control option strings into RemoteSettings, and throws
 * RemoteError with a line for the user at the first problem found. from() checks the options in a
 * fixed order: OSC port and bind address, MIDI port and channel, DMX universe, then start
 * addresses. An option that depends on another is refused when that one is missing. numberIn does
 * every strict integer check except the universe's, and dmxAddressesFrom parses the start
 * addresses and checks that they do not overlap.
 */
#include "remote_settings.h"

#include "remote_error.h"

#include <QRegularExpression>

#include <array>
#include <cstdlib>

namespace {

// The whole text as a decimal number within the bounds, or nothing.
std::optional<int> numberIn(const QString &text, int lowest, int highest)
{
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    // A digit string too long for int fails the conversion and leaves ok false. The trimmed
    // comparison refuses any text with leading or trailing whitespace, so " 7" fails even if it
    // would convert.
    if (!ok || number < lowest || number > highest || text.trimmed() != text)
        return std::nullopt;
    return number;
}

// The DMX channels of a fixture from its start address, as the user counts them: "5-8".
QString dmxSpan(int address)
{
    return QStringLiteral("%1-%2").arg(address).arg(address + kDmxChannelsPerFixture - 1);
}

// The start addresses: the defaults, changed by each "CHANNEL=ADDRESS".
DmxAddresses dmxAddressesFrom(const QStringList &options)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]+)=([0-9]+)$"));
    DmxAddresses addresses = kDefaultDmxAddresses;
    // Marks which channels an option has set, so that a second "2=…" is refused. Channels never
    // given keep their default address.
    std::array<bool, kDmxFixtureCount> given {};
    for (const QString &option : options) {
        const QRegularExpressionMatch match = form.match(option);
        if (!match.hasMatch()) {
            throw RemoteError(
                QStringLiteral("--dmx-address takes CHANNEL=ADDRESS (2=17), not \"%1\"")
                    .arg(option));
        }
        // The pattern only guarantees digits, so the bounds are still checked here. "0=5" and
        // "5=1" both fail, and so does an overlong number.
        const std::optional<int> channel = numberIn(match.captured(1), 1, kDmxFixtureCount);
        if (!channel) {
            throw RemoteError(
                QStringLiteral("--dmx-address: the channel is 1 to 4, not %1 (in \"%2\")")
                    .arg(match.captured(1), option));
        }
        const std::optional<int> address = numberIn(match.captured(2), 1, kHighestDmxAddress);
        if (!address) {
            throw RemoteError(QStringLiteral("--dmx-address: channel %1's four DMX channels do "
                                             "not fit from address %2 (1 to %3)")
                                  .arg(*channel)
                                  .arg(match.captured(2))
                                  .arg(kHighestDmxAddress));
        }
        if (given[*channel - 1])
            throw RemoteError(QStringLiteral("--dmx-address gives channel %1 twice").arg(*channel));
        given[*channel - 1] = true;
        addresses[*channel - 1] = *address;
    }
    // Runs after every option is read, over the default addresses too, so moving one channel onto
    // another's default span fails. With four channels per fixture, channel 1 at 1 and channel 2
    // at 3 differ by 2 and overlap, while 1 and 5 do not.
    for (int first = 0; first < kDmxFixtureCount; ++first) {
        for (int second = first + 1; second < kDmxFixtureCount; ++second) {
            if (std::abs(addresses[first] - addresses[second]) < kDmxChannelsPerFixture) {
                throw RemoteError(QStringLiteral("--dmx-address: channel %1 (%2) overlaps channel "
                                                 "%3 (%4)")
                                      .arg(first + 1)
                                      .arg(dmxSpan(addresses[first]))
                                      .arg(second + 1)
                                      .arg(dmxSpan(addresses[second])));
            }
        }
    }
    return addresses;
}

} // namespace

RemoteSettings RemoteSettings::from(const RemoteOptions &options)
{
    RemoteSettings settings;
    if (options.oscPort) {
        const std::optional<int> port = numberIn(*options.oscPort, 1, 65535);
        if (!port) {
            throw RemoteError(QStringLiteral("--osc-port takes a port from 1 to 65535, not \"%1\"")
                                  .arg(*options.oscPort));
        }
        // The 1 to 65535 bounds keep the cast within quint16.
        settings.oscPort = quint16(*port);
    }
    if (options.oscBind) {
        // Checks the raw option rather than the parsed port. A bad port has already thrown above.
        if (!options.oscPort)
            throw RemoteError(QStringLiteral("--osc-bind needs --osc-port"));
        // When no bind address is given, oscAddress keeps its loopback default.
        if (!settings.oscAddress.setAddress(*options.oscBind)) {
            throw RemoteError(
                QStringLiteral("--osc-bind takes an IP address (0.0.0.0, 192.168.1.20), not \"%1\"")
                    .arg(*options.oscBind));
        }
    }
    if (options.midiIn) {
        if (options.midiIn->isEmpty())
            throw RemoteError(QStringLiteral("--midi-in takes a port's name, or \"virtual\""));
        settings.midiIn = options.midiIn;
    }
    if (options.midiChannel) {
        if (!options.midiIn)
            throw RemoteError(QStringLiteral("--midi-channel needs --midi-in"));
        const std::optional<int> channel = numberIn(*options.midiChannel, 1, 16);
        if (!channel) {
            throw RemoteError(
                QStringLiteral("--midi-channel takes a channel from 1 to 16, not \"%1\"")
                    .arg(*options.midiChannel));
        }
        // When no channel is given, midiChannel stays at 1.
        settings.midiChannel = *channel;
    }
    if (options.dmxUniverse) {
#ifdef _WIN32
        throw RemoteError(QStringLiteral(
            "--dmx-universe: DMX comes through OLA's daemon, which Windows does not have"));
#else
        bool ok = false;
        const unsigned universe = options.dmxUniverse->toUInt(&ok, 10);
        // The same whitespace rule as numberIn. Any text that toUInt cannot read fully fails.
        if (!ok || options.dmxUniverse->trimmed() != *options.dmxUniverse) {
            throw RemoteError(
                QStringLiteral("--dmx-universe takes a universe from 0 to 4294967295, not \"%1\"")
                    .arg(*options.dmxUniverse));
        }
        settings.dmxUniverse = universe;
#endif
    }
    if (!options.dmxAddresses.isEmpty()) {
        // On Windows the universe option has already thrown, so addresses can only be accepted
        // where OLA is available.
        if (!options.dmxUniverse)
            throw RemoteError(QStringLiteral("--dmx-address needs --dmx-universe"));
        settings.dmxAddresses = dmxAddressesFrom(options.dmxAddresses);
    }
    return settings;
}
