#include "remote_settings.h"

#include "remote_error.h"

namespace {

// The whole text as a decimal number within the bounds, or nothing.
std::optional<int> numberIn(const QString &text, int lowest, int highest)
{
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    if (!ok || number < lowest || number > highest || text.trimmed() != text)
        return std::nullopt;
    return number;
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
        settings.oscPort = quint16(*port);
    }
    if (options.oscBind) {
        if (!options.oscPort)
            throw RemoteError(QStringLiteral("--osc-bind needs --osc-port"));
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
        settings.midiChannel = *channel;
    }
    return settings;
}
