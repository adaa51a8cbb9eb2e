#pragma once

#include "port_settings.h"

#include <chrono>
#include <cstddef>
#include <functional>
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
    Device() = default;
    virtual ~Device() = default;
    // A device owns an OS descriptor or handle: a copy would close it twice.
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // Opens the port for reading and writing, not shared: another holder makes it fail.
    virtual void open(const std::string &portName) = 0;
    virtual bool isOpen() const = 0;
    virtual void setupQueues(int inputSize, int outputSize) = 0;
    virtual void applyLineSettings(const LineSettings &settings) = 0;
    virtual void applyTimeouts(const WriteTimeouts &timeouts) = 0;
    // Hands the bytes to the driver as one write and waits until all have gone; returns their
    // number. Bytes reach the line whole or not at all (see WholeWrites): a write that the write
    // time-out ends fails with the time-out code (timedOutCode()); the rest of bytes it cut goes
    // first on the next write, and while the line stays stalled later writes fail at once with
    // the same code instead of waiting again. Fails also when the port is not open.
    virtual std::size_t write(const char *data, std::size_t size) = 0;
    // True when the device behind the open port has gone (unplugged, hung up), so that opening
    // the same name again may reach the device that came back. Never fails.
    virtual bool isGone() const = 0;
    // Drops unread input (PurgeComm); output already written is left to leave. Throws on failure.
    virtual void purge() = 0;
    // Lets the output already written leave (see drainOutput()), puts the line's settings back as
    // open() found them, and releases the device; never fails. A device that has gone is
    // released at once.
    virtual void close() noexcept = 0;
};

// The OS's code for a write that the write time-out ended: ETIMEDOUT, or ERROR_TIMEOUT (which
// Wine itself reports for a serial write that timed out with nothing written).
int timedOutCode();

// Keeps every write whole on a line that may stall; both backends write through it. The OS may
// take part of a write and time out on the rest (a pseudo-terminal's queue fills in blocks), and
// bytes handed to the driver cannot be taken back one by one: flushing would throw away whole
// codes that earlier sends handed over. So the rest of a cut write is kept and goes first on the
// next write, before anything new; a new write is never started behind a rest that cannot go,
// and fails whole. At most one write's rest is kept. After a time-out the line counts as
// stalled: writes make one attempt without waiting, which either goes through whole (the line
// has drained) or fails at once, so a stall costs the window one time-out's wait, not one per
// send.
class WholeWrites
{
public:
    // Hands bytes to the driver and waits at most the given time for them to go; returns how
    // many went. Throws SerialError when the OS fails the write.
    using WriteSome
        = std::function<std::size_t(const char *, std::size_t, std::chrono::milliseconds)>;

    // Writes the kept rest and then the bytes through writeSome, waiting at most the time-out
    // of what is written (nothing when the line is stalled). Returns size, or throws
    // SerialError(Write, timedOutCode()) when not all went.
    std::size_t write(const char *data, std::size_t size, const WriteTimeouts &timeouts,
        const WriteSome &writeSome);
    // One attempt, without waiting, to send the kept rest (a close's last chance for it).
    void flushRest(const WriteSome &writeSome) noexcept;
    // A new line (opened or closed): nothing kept, not stalled.
    void reset();

    bool stalled() const { return m_stalled; }
    const std::string &rest() const { return m_rest; }

private:
    std::string m_rest;
    bool m_stalled = false;
};

// The driver's output queue as a close waits on it. The backends give the OS's own queue and
// clock; tests give a queue that never drains or drains slowly, on a clock of their own.
class OutputQueue
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~OutputQueue() = default;
    // Bytes still queued: 0 when empty, negative when the device cannot tell (it has gone).
    virtual long queuedBytes() = 0;
    // Waits a moment (a couple of milliseconds) for the queue to move.
    virtual void pause() = 0;
    virtual Clock::time_point now() = 0;
    // Drops what is still queued.
    virtual void discard() = 0;
};

// The longest a close waits for this many queued bytes: what they need at the line's speed plus
// a small margin, and never more than kLongestCloseWait, so that a line held by flow control
// (CTS never raised, an XOFF from the board) cannot freeze "Salir" or a change of port.
inline constexpr std::chrono::milliseconds kCloseMargin {100};
inline constexpr std::chrono::milliseconds kLongestCloseWait {2000};
std::chrono::milliseconds closeWait(long queuedBytes, const LineSettings &settings);

// Lets the queued output leave, waiting at most closeWait() of what is queued at the start; what
// has not left by then is discarded. Returns at once when the device cannot tell (it has gone).
void drainOutput(OutputQueue &queue, const LineSettings &settings);

// Whether two port names reach the same device: "COM1" and /dev/ttyS0 on Linux, a link such as
// /dev/serial/by-id/... and its target; on Windows "com3" and "COM3".
bool namesSamePort(const std::string &first, const std::string &second);

// The backend of the system the program was built for.
std::unique_ptr<Device> makeDevice();

} // namespace serial
