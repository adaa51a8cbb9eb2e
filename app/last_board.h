#pragma once

#include "port_list.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

// The port each channel's start begins on and the last USB board whose port opened on each
// channel, which the program remembers between runs: on Linux by its /dev/serial/by-id name, on
// Windows by its device instance id (which survives a new COM number). A board is remembered on
// one channel only: opened on another, it moves there. It is the one thing the program keeps, in
// the user's settings (on Linux the file $XDG_CONFIG_HOME/LatasRGB/LatasRGB.conf, by default
// ~/.config/LatasRGB/LatasRGB.conf; on Windows the registry key
// HKEY_CURRENT_USER\Software\LatasRGB\LatasRGB), read once when it is made and written when a
// board's port opens; no other code reads or writes settings, and nothing is created before
// there is a board to remember. Settings that cannot be read or written, or hold anything else
// (a file that is no regular file is not even opened), are as if nothing were remembered: this
// never fails. It deals in port names only: the start wires it to the window.
class LastBoard
{
public:
    using ListPorts = std::function<std::vector<serial::PortEntry>()>;
    static constexpr int kChannels = 4;

    // Reads what the settings remember. The given port is the one the command line names for
    // channel 1 (empty when it names none); the ports are the system's (serial::listPorts) unless
    // a test gives its own.
    explicit LastBoard(QString givenPort = {}, ListPorts listPorts = serial::listPorts);

    // The port the command line names for the channel (1 to kChannels).
    void setGivenPort(int channel, const QString &port);

    // The port for the channel to start on: the given one, else the remembered board's where that
    // board is plugged in now and no given port or earlier channel has it; empty when neither is
    // (channel 1 keeps its "COM1", the others start without a board). The settings' text is never
    // a port name itself: only a listed USB device that carries it is.
    QString startPort(int channel = 1) const;
    // A port has opened on the channel: the board behind it is remembered for that channel (and
    // forgotten on any other) when the port is a USB serial device and not the channel's given
    // port; any other port (a built-in one, a pseudo-terminal, a virtual board, the one the
    // command line named) leaves the memory as it is.
    void portOpened(const QString &portName, int channel = 1);

private:
    std::vector<serial::PortEntry> ports() const;
    QString remembered(int channel, const std::vector<serial::PortEntry> &ports) const;

    ListPorts m_listPorts;
    std::array<QString, kChannels> m_givenPorts;
    std::array<QString, kChannels> m_boards;
};
