#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

// The command line's remote-control options, as given.
struct RemoteOptions
{
    std::optional<QString> oscPort;
    std::optional<QString> oscBind;
    std::optional<QString> midiIn;
    std::optional<QString> midiChannel;
};

// The remote control to start: OSC on a UDP port, MIDI from a port, each only when asked for.
struct RemoteSettings
{
    std::optional<quint16> oscPort;
    QHostAddress oscAddress {QHostAddress::LocalHost};
    std::optional<QString> midiIn;
    int midiChannel = 1;

    // Checks the options: a port from 1 to 65535, an IP address to bind to only with a port, a
    // MIDI port's name that is not empty, a channel from 1 to 16 only with a MIDI port. Throws
    // RemoteError with a line for the user otherwise.
    static RemoteSettings from(const RemoteOptions &options);
};
