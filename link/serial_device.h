#pragma once

#include "port_settings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// The OS side of the serial port, behind one small interface with a POSIX and a Win32 backend.
// Plain C++ on the OS API, no Qt. Lifecycle: open() a port by its name, then setupQueues(),
// applyLineSettings() and applyTimeouts() (again whenever a setting changes), writeSome() any
// number of times, and close(), which also runs on destruction. A port is read only between
// startReading() and stopReading(): readSome() then takes what the board wrote. No call waits on
// the line except close(), and that one for a bounded time. Every failure throws SerialError with
// the OS error code of the failed call; the device is left as it was.
namespace serial {

// Which operation failed; the port component turns each into its message.
enum class Operation {
    Open,
    SetupQueues,
    SetLineSettings,
    SetTimeouts,
    Write,
    Purge,
    ListPorts,
    Read
};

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

// What an event loop waits on before writeSome() can take more, or readSome() has bytes: the
// descriptor becoming writable or readable (POSIX), or the event of the write or of the wait for
// input in flight being signalled (Win32).
struct Readiness
{
    enum Kind { None, Writable, Readable, Signalled };
    Kind kind = None;
    std::intptr_t handle = -1;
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
    // Offers the driver the bytes that have not gone yet, oldest first, and returns how many of
    // them it has taken since the last call; never waits. The caller keeps the bytes not taken
    // and offers them again, with anything newer behind them, once readiness() signals: the
    // Win32 backend keeps a write in flight over the first of them, and counts it as taken when
    // it has ended. Throws when the OS fails the write or the port is not open; bytes taken
    // before a failure are counted, and the failure comes on the next call.
    virtual std::size_t writeSome(const char *data, std::size_t size) = 0;
    // What to wait on for writeSome() to take more; kind None on a closed port.
    virtual Readiness readiness() const = 0;
    // True when the device behind the open port has gone (unplugged, hung up), so that opening
    // the same name again may reach the device that came back. Never fails.
    virtual bool isGone() const = 0;
    // Drops unread input (PurgeComm); output already written is left to leave. Throws on failure.
    virtual void purge() = 0;
    // Whether opening the port may have restarted the board behind it, as an Uno restarts when
    // the DTR line rises: a USB serial device or a virtual board that says it restarts (POSIX,
    // where the system raises DTR at every open), a port whose settings raise DTR (Win32). Known
    // once the line settings are applied; never fails.
    virtual bool mayRestartBoard() const = 0;
    // Starts watching the input: from now on inputReadiness() says when readSome() may have
    // bytes. Throws when the OS refuses.
    virtual void startReading() = 0;
    // Takes up to size bytes of what the board wrote, oldest first, and returns their number; 0
    // when nothing waits. Never waits. Throws when the OS fails the read, and when the device
    // has gone (a hung-up line reads as its end).
    virtual std::size_t readSome(char *data, std::size_t size) = 0;
    // What to wait on for readSome() to have bytes; kind None while the input is not watched.
    virtual Readiness inputReadiness() const = 0;
    // Stops watching the input; what arrives from now on waits unread, as on a port never read.
    virtual void stopReading() noexcept = 0;
    // Lets the bytes not taken yet (handed to writeSome() as room comes) and the driver's queue
    // leave, within closeWait() of them all (see drainOutput()); puts the line's settings back
    // as open() found them and releases the device; never fails. A device that has gone is
    // released at once.
    virtual void close(std::string_view unsent = {}) noexcept = 0;
};

// The OS's code for a write that found the line stalled: ETIMEDOUT, or ERROR_TIMEOUT (which Wine
// itself reports for a serial write that timed out with nothing written).
int timedOutCode();

// Hands bytes to the driver without waiting; returns how many it took (Device::writeSome()).
using WriteSome = std::function<std::size_t(const char *, std::size_t)>;

// How long a line may take nothing, while bytes wait for it, before it counts as stalled.
inline constexpr std::chrono::milliseconds kStallTime {1000};

// The most bytes an output lets wait: what a second of the line carries (960 bytes, 320 codes,
// at 9600 baud 8N1), and never fewer than kLeastOutputLimit.
inline constexpr std::size_t kLeastOutputLimit = 16;
std::size_t outputLimit(const LineSettings &settings);

// A port's output: the bytes of every send, in order, on their way to the driver, which takes
// them as the line has room. A send never waits: what the driver does not take at once waits
// here, behind what waited before, and goes when the driver is ready again (move()), so codes
// reach the line whole and in order. What waits is bounded: a send that would pass the limit
// fails at once, whole, so a long stall never builds a backlog that plays out long after. Whoever
// drives the output tells it when the line has taken nothing for kStallTime while bytes waited
// (markStalled()); from then until bytes go again every send fails at once, whole. A failure
// is SerialError(Write, timedOutCode()), or the OS's own error passed on.
// While a board starts, the output can be held: what is sent from then on waits, whole, in order
// and within the same limit, and none of it is offered to the driver until release(); what waited
// before the hold goes on as the line takes it. A held output is no stalled line: nothing is
// offered on purpose.
// Plain C++ with no clock of its own, so that both backends and their tests drive it alike.
class Output
{
public:
    // Offers the waiting bytes to the driver first, then hands over the new ones: what the
    // driver does not take waits. Returns how many waiting bytes went. Throws, and keeps none of
    // the new bytes, when the line is stalled, when they would take what waits past the limit,
    // or when the OS fails the write of the new bytes.
    std::size_t write(const char *data, std::size_t size, const WriteSome &writeSome);
    // Offers the waiting bytes to the driver; returns how many went. A line that takes some is
    // no longer stalled. The OS's failures pass.
    std::size_t move(const WriteSome &writeSome);
    // The line took nothing for kStallTime while bytes waited.
    void markStalled() { m_stalled = true; }
    // Holds what is sent from now on (see above); holding again changes nothing.
    void hold();
    // Lets everything go again; the next move() offers what was held.
    void release() { m_held = false; }
    // Ends the hold without letting what was held go: it is dropped, and what waited from
    // before the hold still waits.
    void dropHeld();

    bool stalled() const { return m_stalled; }
    // All the bytes that wait, held ones included.
    const std::string &waiting() const { return m_waiting; }
    // How many of the waiting bytes the driver may be offered now: all of them, or while held
    // those that waited before the hold.
    std::size_t movable() const { return m_held ? m_movable : m_waiting.size(); }
    std::size_t limit() const { return m_limit; }
    void setLimit(std::size_t bytes) { m_limit = bytes; }
    // A new line (opened or closed): nothing waits, not stalled, not held.
    void reset();

private:
    std::string m_waiting;
    std::size_t m_limit = outputLimit(LineSettings {});
    bool m_stalled = false;
    bool m_held = false;
    std::size_t m_movable = 0; // while held: the waiting bytes from before the hold
};

// What a board that restarted when its port opened may take, from the opening, before it greets:
// after this the program stops waiting for a greeting and sends what it held. An Uno's bootloader
// (optiboot) starts the firmware about 1.44 s after the opening; the older bootloader of many
// Nanos takes 2 to 2.5 s; a board that never greets (another firmware) costs no more than this.
inline constexpr std::chrono::milliseconds kLongestBoardStart {3000};

// Finds the board's greeting (kBoardGreeting) in what is read from the line, also when it comes
// in pieces over several reads and among other bytes. Between reads it keeps fewer bytes than
// the greeting has.
class GreetingWatch
{
public:
    // Looks through the next bytes read; true once the greeting has been seen, in these bytes or
    // before.
    bool heard(const char *data, std::size_t size);
    // Forgets what it saw: a new opening of the port.
    void reset();

private:
    std::string m_tail; // the last bytes seen, which may start a greeting
    bool m_heard = false;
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

// Lets the bytes not taken yet (unsent, handed to writeSome as room comes) and the driver's queue
// leave, waiting at most closeWait() of all of them at the start; what has not left by then is
// discarded. Returns at once when the device cannot tell (it has gone).
void drainOutput(OutputQueue &queue, const LineSettings &settings, std::string_view unsent = {},
    const WriteSome &writeSome = {});

// Whether two port names reach the same device: "COM1" and /dev/ttyS0 on Linux, a link such as
// /dev/serial/by-id/... and its target; on Windows "com3" and "COM3".
bool namesSamePort(const std::string &first, const std::string &second);

// The backend of the system the program was built for.
std::unique_ptr<Device> makeDevice();

} // namespace serial
