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
// settings, reads that return at once with what the driver has queued (made only while the input
// is watched: an overlapped wait for a received character, WaitCommEvent with EV_RXCHAR, whose
// event says when bytes came), writes that never wait: one overlapped write at a time is in
// flight, over at most a tenth of a second of the line (so that a line that moves is seen to
// move), and its event says when it has ended; a close that waits a bounded time for the
// driver's output queue and puts back the DCB and time-outs the open found. Overlapped I/O rather
// than a writer thread: the driver does the waiting, the GUI thread's event loop watches the
// event as it watches a descriptor on Linux, and nothing is shared between threads.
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
    std::size_t writeSome(const char *data, std::size_t size) override;
    // The event of the write in flight, signalled when it has ended.
    Readiness readiness() const override;
    // The driver no longer answers (ClearCommError fails), or the last write failed as writes
    // to a removed device fail (access denied, not ready, bad command, device not connected...).
    bool isGone() const override;
    void purge() override;
    // When the settings raise DTR (on, or handshake): an Uno restarts as it rises.
    bool mayRestartBoard() const override;
    void startReading() override;
    std::size_t readSome(char *data, std::size_t size) override;
    // The event of the wait for input, signalled when bytes came, while reading.
    Readiness inputReadiness() const override;
    void stopReading() noexcept override;
    void close(std::string_view unsent = {}) noexcept override;

    HANDLE handle() const { return m_handle; }

private:
    bool endWrite(std::size_t *went);
    std::size_t startWrite(const char *data, std::size_t size);
    void abandonWrite() noexcept;
    void waitForInput();
    std::size_t readQueued(char *data, std::size_t size);

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    DWORD m_lastWriteError = 0;
    // Signalled by the driver when an overlapped write ends; made once per open port.
    HANDLE m_writeEvent = nullptr;
    // The write in flight and a copy of its bytes, which must live until it has ended.
    OVERLAPPED m_overlapped {};
    std::string m_inFlight;
    // While the input is watched: the wait for a received character and the mask it fills,
    // which must live until it has ended, and the event of each read. Made at the first
    // startReading() of an open port.
    bool m_reading = false;
    bool m_inputWaitInFlight = false;
    HANDLE m_inputEvent = nullptr;
    HANDLE m_readEvent = nullptr;
    OVERLAPPED m_inputWait {};
    DWORD m_inputEvents = 0;
    int m_failedWaits = 0; // waits in a row that failed with nothing to read
    static constexpr int kMostFailedWaits = 8;
    // The size asked for the driver's input queue; the flow-control limits are taken from it.
    int m_inputQueueSize = kInputQueueSize;
    // The line's speed and format: they size each write and bound the close's wait.
    LineSettings m_settings;
    bool m_dtrRaised = false; // by the settings applied since the open
    // The port's state as open() found it, put back at close.
    DCB m_foundDcb {};
    COMMTIMEOUTS m_foundTimeouts {};
    bool m_lineFound = false;
};

} // namespace serial
