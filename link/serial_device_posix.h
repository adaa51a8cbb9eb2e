#pragma once

#include "serial_device.h"

#include <string>
#include <sys/stat.h>
#include <termios.h>

namespace serial {

// Raw transfer with the settings' character size, parity, stop bits and flow control; the speed
// and the modem lines are set apart.
void configureTermios(termios &tio, const LineSettings &settings);

// A port name as a device path: "COMn" (any case) names the n-th serial port, /dev/ttyS<n-1>
// (in the device folder of systemPaths()), as it does on Windows; any other name is taken as the
// path itself ("/dev/ttyACM0").
std::string posixDevicePath(const std::string &portName);

// A Unix98 pseudo-terminal slave (/dev/pts/N), such as the virtual board's port.
bool isPseudoTerminalSlave(const struct stat &info);

// The POSIX backend: the device opened non-blocking and exclusive, raw termios from the
// settings, DTR and RTS set as asked (a device without modem lines, such as a pseudo-terminal,
// is no error), writes that take what the kernel has room for and never wait (the descriptor's
// readiness says when it has room again), a close that waits a bounded time for the queued
// output (TIOCOUTQ) and puts back the line's settings as the open found them (the user's own
// terminal, given as the port, is left usable). Reads, when asked for, take what the kernel has
// received and never wait either; the descriptor's readiness for reading says when bytes came.
// Exclusive: flock, which ends with the process however it ends, keeps out every other LatasRGB;
// TIOCEXCL keeps out other openers of a real port, where the kernel clears it once the last
// holder has gone. A pseudo-terminal's other end stays open in the board that holds it, so
// TIOCEXCL would outlive a killed LatasRGB and lock the board away from its next opener: it
// gets flock alone.
class PosixDevice final : public Device
{
public:
    PosixDevice() = default;
    ~PosixDevice() override;

    void open(const std::string &portName) override;
    bool isOpen() const override { return m_fd >= 0; }
    void setupQueues(int inputSize, int outputSize) override;
    void applyLineSettings(const LineSettings &settings) override;
    void applyTimeouts(const WriteTimeouts &timeouts) override;
    std::size_t writeSome(const char *data, std::size_t size) override;
    // The descriptor, to watch for writing.
    Readiness readiness() const override;
    // Hung up (a USB board unplugged, a pseudo-terminal's other end closed), or the last write
    // failed as only a device that has gone fails (EIO, ENXIO, ENODEV).
    bool isGone() const override;
    void purge() override;
    // A USB serial device (see isUsbSerialPort()), or an announced virtual board that restarts.
    bool mayRestartBoard() const override { return m_mayRestartBoard; }
    void startReading() override;
    std::size_t readSome(char *data, std::size_t size) override;
    // The descriptor, to watch for reading, while reading.
    Readiness inputReadiness() const override;
    void stopReading() noexcept override { m_reading = false; }
    void close(std::string_view unsent = {}) noexcept override;

private:
    void restoreLine() noexcept;

    int m_fd = -1;
    int m_lastWriteError = 0;
    bool m_exclusive = false; // TIOCEXCL set, to clear at close
    bool m_mayRestartBoard = false;
    bool m_reading = false;
    LineSettings m_settings;
    // The line as open() found it, put back at close.
    termios m_foundLine {};
    int m_foundRate = 0;
    bool m_lineFound = false;
};

} // namespace serial
