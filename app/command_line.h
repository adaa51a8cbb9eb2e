#pragma once

#include "remote_settings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <array>

// The program's command line: "--port NAME" starts channel 1 on that port instead of "COM1",
// "--port N=NAME" (repeatable) starts channel N (1 to 4) on it; "--manual"
// opens the user manual instead of the window; "--osc-port", "--osc-bind", "--midi-in" and
// "--midi-channel" turn remote control on, "--dmx-universe" and "--dmx-address" DMX input; "--help"
// and "--version" print their text and end the process; Qt's own options (-platform, -style...) are
// left to Qt. Anything else (an unknown option, an argument without an option, a value a
// remote-control option does not take) is refused before a display is needed. Nothing else about
// the start changes.
class CommandLine
{
public:
    // How a refused command line ends the process, as usual for a wrong usage.
    static constexpr int kUsageExitCode = 2;

    CommandLine();

    // What is wrong with the arguments (the first is the program), as one line to print before
    // ending with kUsageExitCode; empty when nothing is.
    QString problemWith(const QStringList &arguments);

    // True when the arguments ask only for a text (help or version), which needs no display,
    // so no window system has to be reached before printing it.
    bool asksForTextOnly(const QStringList &arguments);

    // Parses the arguments as QCommandLineParser::process() does: help, version and a wrong
    // argument print their text and end the process.
    void process(const QStringList &arguments);

    // True when the arguments ask for the user manual in place of the window.
    bool asksForManual() const;

    // The port given with "--port" for channel 1; empty when none is.
    QString port() const { return port(1); }
    // The port given for the channel (1 to 4); empty when none is.
    QString port(int channel) const;

    // The remote-control options, as given (checked by RemoteSettings::from()).
    RemoteOptions remoteOptions() const;

private:
    // The ports of "--port" by channel, or what is wrong with them.
    QString readPorts();

    QCommandLineParser m_parser;
    std::array<QString, 4> m_ports;
    QCommandLineOption m_port;
    QCommandLineOption m_manual;
    QCommandLineOption m_oscPort;
    QCommandLineOption m_oscBind;
    QCommandLineOption m_midiIn;
    QCommandLineOption m_midiChannel;
    QCommandLineOption m_dmxUniverse;
    QCommandLineOption m_dmxAddress;
};
