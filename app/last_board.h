#pragma once

#include "port_list.h"

#include <QString>

#include <functional>
#include <vector>

// The port a start begins on and the last USB board whose port opened, which the program
// remembers between runs: on Linux by its /dev/serial/by-id name, on Windows by its device
// instance id (which survives a new COM number). It is the one thing the program keeps, in the
// user's settings (on Linux the file $XDG_CONFIG_HOME/LatasRGB/LatasRGB.conf, by default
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

    // Reads what the settings remember. The given port is the one the command line names (empty
    // when it names none); the ports are the system's (serial::listPorts) unless a test gives its
    // own.
    explicit LastBoard(QString givenPort = {}, ListPorts listPorts = serial::listPorts);

    // The port to start on: the given one, else the remembered board's where that board is
    // plugged in now; empty when neither is (the window keeps its "COM1"). The settings' text is
    // never a port name itself: only a listed USB device that carries it is.
    QString startPort() const;
    // A port has opened: the board behind it is remembered when the port is a USB serial device
    // and not the given port; any other port (a built-in one, a pseudo-terminal, a virtual board,
    // the one the command line named) leaves the memory as it is.
    void portOpened(const QString &portName);

private:
    std::vector<serial::PortEntry> ports() const;

    QString m_givenPort;
    ListPorts m_listPorts;
    QString m_board;
};
