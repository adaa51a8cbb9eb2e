#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

class MainWindow;

// The program's command line: "--port NAME" starts on that port instead of "COM1"; "--manual"
// opens the user manual instead of the window; "--help" and "--version" print their text and end
// the process. Nothing else about the start changes.
class CommandLine
{
public:
    CommandLine();

    // True when the arguments ask only for a text (help or version), which needs no display,
    // so no window system has to be reached before printing it.
    bool asksForTextOnly(const QStringList &arguments);

    // Parses the arguments as QCommandLineParser::process() does: help, version and a wrong
    // argument print their text and end the process.
    void process(const QStringList &arguments);

    // True when the arguments ask for the user manual in place of the window.
    bool asksForManual() const;

    // The window's start: the port given with "--port", if any.
    void applyTo(MainWindow &window) const;

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_port;
    QCommandLineOption m_manual;
};
