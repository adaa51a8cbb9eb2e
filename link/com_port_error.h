#pragma once

#include "exception.h"
#include "serial_device.h"

// The port's error: the base text of the failed operation followed by
// " (win error code: N)", N being the operating system's own code for the failed call.
// A refused open on Linux carries a hint about the dialout group (see Exception::hint()).
class ComPortError : public Exception
{
public:
    ComPortError(serial::Operation operation, int osCode);
    explicit ComPortError(const serial::SerialError &error)
        : ComPortError(error.operation(), error.osCode())
    { }

    serial::Operation operation() const { return m_operation; }
    int osCode() const { return m_osCode; }

    static QString baseText(serial::Operation operation);

private:
    serial::Operation m_operation;
    int m_osCode;
};
