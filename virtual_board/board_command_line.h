#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <chrono>

// latasrgb-placa's command line: "--restart-on-open" makes the board restart each time its port
// is opened, as an Uno does, and "--boot-ms N" sets its bootloader's time; "--help" and
// "--version" print their text and end the process; Qt's own options (-platform, -style...) are
// left to Qt. Anything else is refused before a display is needed.
class BoardCommandLine
{
public:
    // How a refused command line ends the process, as usual for a wrong usage.
    static constexpr int kUsageExitCode = 2;
    static constexpr std::chrono::milliseconds kLongestBootTime {60000};

    BoardCommandLine();

    // What is wrong with the arguments (the first is the program), as one line to print before
    // ending with kUsageExitCode; empty when nothing is.
    QString problemWith(const QStringList &arguments);
    // True when the arguments ask only for a text (help or version), which needs no display.
    bool asksForTextOnly(const QStringList &arguments);
    // Parses the arguments as QCommandLineParser::process() does: help, version and a wrong
    // argument print their text and end the process.
    void process(const QStringList &arguments);

    bool restartOnOpen() const;
    // The bootloader's time given with "--boot-ms", or the Uno's.
    std::chrono::milliseconds bootTime() const;

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_restartOnOpen;
    QCommandLineOption m_bootMs;
};
