#pragma once

#include "exception.h"
#include "serial_device.h"

// The port's error: the base text of the failed operation followed by
// " (win error code: N)", N being the operating system's own code for the failed call. Where the
// cause is known (no such port, in use, no permission, not a serial port, not open, unplugged, a
// line that does not take bytes) it carries a hint that says what to do (see Exception::hint()),
// naming the port when it is given.
class ComPortError : public Exception
{
public:
    ComPortError(serial::Operation operation, int osCode, const QString &portName = {});
    explicit ComPortError(const serial::SerialError &error, const QString &portName = {})
        : ComPortError(error.operation(), error.osCode(), portName)
    { }

    serial::Operation operation() const { return m_operation; }
    int osCode() const { return m_osCode; }

    static QString baseText(serial::Operation operation);

private:
    serial::Operation m_operation;
    int m_osCode;
};
