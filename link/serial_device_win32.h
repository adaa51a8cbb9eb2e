#pragma once

#include "serial_device.h"

#include <string>

#include "win32_api.h"

namespace serial {

// A port name as its path in the device namespace: "COM5" -> "\\.\COM5", which also reaches
// ports numbered above 9. A name that already is such a path is kept.
std::wstring win32DevicePath(const std::string &portName);

// The DCB that SetCommState is given: the driver's current one with every field the settings
// decide set from them. The flow-control limits are a quarter of the input queue's size.
DCB lineSettingsDcb(const DCB &current, const LineSettings &settings, int inputQueueSize);

// The Win32 backend: the port opened exclusively for overlapped I/O, the DCB built from the
// settings, the driver's write time-out bounding each write and writes kept whole (WholeWrites),
// reads switched off, a close that waits a bounded time for the driver's output queue and puts
// back the DCB and time-outs the open found.
class Win32Device final : public Device
{
public:
    Win32Device() = default;
    ~Win32Device() override;

    void open(const std::string &portName) override;
    bool isOpen() const override { return m_handle != INVALID_HANDLE_VALUE; }
    void setupQueues(int inputSize, int outputSize) override;
    void applyLineSettings(const LineSettings &settings) override;
    void applyTimeouts(const WriteTimeouts &timeouts) override;
    std::size_t write(const char *data, std::size_t size) override;
    // The driver no longer answers (ClearCommError fails), or the last write failed as writes
    // to a removed device fail (access denied, not ready, bad command, device not connected...).
    bool isGone() const override;
    void purge() override;
    void close() noexcept override;

    HANDLE handle() const { return m_handle; }

private:
    std::size_t writeWithin(const char *data, std::size_t size, std::chrono::milliseconds wait);
    WholeWrites::WriteSome writeSome();

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    DWORD m_lastWriteError = 0;
    // Signalled by the driver when an overlapped write ends; made once per open port.
    HANDLE m_writeEvent = nullptr;
    // The size asked for the driver's input queue; the flow-control limits are taken from it.
    int m_inputQueueSize = kInputQueueSize;
    WriteTimeouts m_timeouts;
    // The line's speed and format, which bound the wait for queued output when the port closes.
    LineSettings m_settings;
    WholeWrites m_writes;
    // The port's state as open() found it, put back at close.
    DCB m_foundDcb {};
    COMMTIMEOUTS m_foundTimeouts {};
    bool m_lineFound = false;
};

} // namespace serial
