#pragma once

#include <QString>

#include <stdexcept>

// A remote-control input that cannot be started: a value the options do not take, an OSC port
// in use, no MIDI system or no such MIDI port. The message is one line for the user.
class RemoteError : public std::runtime_error
{
public:
    explicit RemoteError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }

    QString message() const { return QString::fromStdString(what()); }
};
