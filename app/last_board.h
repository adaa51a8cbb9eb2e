#pragma once

#include "port_list.h"

#include <QString>

#include <functional>
#include <vector>

class CommandLine;
class MainWindow;

// The last USB board whose port opened, which the program remembers between runs: on Linux by its
// /dev/serial/by-id name, on Windows by its device instance id (which survives a new COM number).
// It is the one thing the program keeps, in the user's settings (QSettings: on Linux
// $XDG_CONFIG_HOME/LatasRGB/LatasRGB.conf, by default ~/.config/LatasRGB/LatasRGB.conf; on Windows
// the registry key HKEY_CURRENT_USER\Software\LatasRGB\LatasRGB), read once when it is made and
// written when a board's port opens; no other code reads or writes settings. Settings that cannot
// be read or written, or hold anything else, are as if nothing were remembered: this never fails.
class LastBoard
{
public:
    using ListPorts = std::function<std::vector<serial::PortEntry>()>;

    // Reads what the settings remember; the ports are the system's (serial::listPorts) unless a
    // test gives its own.
    explicit LastBoard(ListPorts listPorts = serial::listPorts);

    // The name the remembered board's port has now, found among the USB serial devices plugged
    // in; empty when it is not plugged in (or nothing is remembered). The settings' text is never
    // a port name itself: only a listed USB device that carries it is.
    QString portNow() const;
    // Remembers the board behind the port, when the port is a USB serial device; any other port
    // (a built-in one, a pseudo-terminal, a virtual board) leaves the memory as it is.
    void remember(const QString &portName);

    // The window's start: the port given on the command line, else the remembered board's where
    // that is plugged in now, else "COM1". From then on the board of each port that opens is
    // remembered, except when that port is the one the command line gave.
    void startWindow(MainWindow &window, const CommandLine &commandLine);

private:
    std::vector<serial::PortEntry> ports() const;

    ListPorts m_listPorts;
    QString m_board;
};
