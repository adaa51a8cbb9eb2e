#pragma once

#include "dmx_patch.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

// The command line's remote-control options, as given.
struct RemoteOptions
{
    std::optional<QString> oscPort;
    std::optional<QString> oscBind;
    std::optional<QString> midiIn;
    std::optional<QString> midiChannel;
    std::optional<QString> dmxUniverse;
    // Each "CHANNEL=ADDRESS", in the order given.
    QStringList dmxAddresses;
};

// The remote control to start: OSC on a UDP port, MIDI from a port, DMX from a universe through
// OLA, each only when asked for.
struct RemoteSettings
{
    std::optional<quint16> oscPort;
    QHostAddress oscAddress {QHostAddress::LocalHost};
    std::optional<QString> midiIn;
    int midiChannel = 1;
    std::optional<unsigned> dmxUniverse;
    DmxAddresses dmxAddresses = kDefaultDmxAddresses;
    // Where olad takes clients on 127.0.0.1: its default, or a test's own.
    quint16 oladPort = 9010;

    // Checks the options: a port from 1 to 65535, an IP address to bind to only with a port, a
    // MIDI port's name that is not empty, a channel from 1 to 16 only with a MIDI port, a DMX
    // universe from 0 to 4294967295 (not on Windows, which has no OLA), and only with one, start
    // addresses as CHANNEL=ADDRESS, each channel (1 to 4) once, its four DMX channels within 1 to
    // 512 and apart from the other channels' (those not given keep 1, 5, 9 and 13). Throws
    // RemoteError with a line for the user otherwise.
    static RemoteSettings from(const RemoteOptions &options);
};
