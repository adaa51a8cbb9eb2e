#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

class MainWindow;

// The program's command line: "--port NAME" starts on that port instead of "COM1"; "--help" and
// "--version" print their text and end the process. Nothing else about the start changes.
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

    // The window's start: the port given with "--port", if any.
    void applyTo(MainWindow &window) const;

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_port;
};
