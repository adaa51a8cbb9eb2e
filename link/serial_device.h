#pragma once

#include "port_settings.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

// The OS side of the serial port, behind one small interface with a POSIX and a Win32 backend.
// Plain C++ on the OS API, no Qt. Lifecycle: open() a port by its name, then setupQueues(),
// applyLineSettings() and applyTimeouts() (again whenever a setting changes), write() any
// number of times, and close(), which also runs on destruction. Every failure throws
// SerialError with the OS error code of the failed call; the device is left as it was.
namespace serial {

// Which operation failed; the port component turns each into its message.
enum class Operation { Open, SetupQueues, SetLineSettings, SetTimeouts, Write, Purge, ListPorts };

class SerialError : public std::runtime_error
{
public:
    SerialError(Operation operation, int osCode);

    Operation operation() const { return m_operation; }
    int osCode() const { return m_osCode; }

private:
    Operation m_operation;
    int m_osCode;
};

class Device
{
public:
    virtual ~Device() = default;

    // Opens the port for reading and writing, not shared: another holder makes it fail.
    virtual void open(const std::string &portName) = 0;
    virtual bool isOpen() const = 0;
    virtual void setupQueues(int inputSize, int outputSize) = 0;
    virtual void applyLineSettings(const LineSettings &settings) = 0;
    virtual void applyTimeouts(const WriteTimeouts &timeouts) = 0;
    // Hands the bytes to the driver as one write and waits until it has finished or the write
    // time-out has run out; returns how many bytes went. Fails also when the port is not open.
    virtual std::size_t write(const char *data, std::size_t size) = 0;
    // True when the device behind the open port has gone (unplugged, hung up), so that opening
    // the same name again may reach the device that came back. Never fails.
    virtual bool isGone() const = 0;
    // Drops unread input (PurgeComm); output already written is left to leave. Throws on failure.
    virtual void purge() = 0;
    // Lets the output already written leave, then releases the device; never fails. The wait is
    // bounded by the write time-out of what is still queued: what has not left by then is
    // dropped, so that a stopped line cannot hang the close. A device that has gone is released
    // at once.
    virtual void close() noexcept = 0;
};

// Whether two port names reach the same device: "COM1" and /dev/ttyS0 on Linux, a link such as
// /dev/serial/by-id/... and its target; on Windows "com3" and "COM3".
bool namesSamePort(const std::string &first, const std::string &second);

// The backend of the system the program was built for.
std::unique_ptr<Device> makeDevice();

} // namespace serial
