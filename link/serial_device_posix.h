#pragma once

#include "serial_device.h"

#include <string>
#include <termios.h>

namespace serial {

// Raw transfer with the settings' character size, parity, stop bits and flow control; the speed
// and the modem lines are set apart.
void configureTermios(termios &tio, const LineSettings &settings);

// A port name as a device path: "COMn" (any case) names the n-th serial port, /dev/ttyS<n-1>
// (in the device folder of systemPaths()), as it does on Windows; any other name is taken as the
// path itself ("/dev/ttyACM0").
std::string posixDevicePath(const std::string &portName);

// The POSIX backend: the device opened non-blocking and exclusive (flock plus TIOCEXCL), raw
// termios from the settings, DTR and RTS set as asked (a device without modem lines, such as a
// pseudo-terminal, is no error), writes bounded by the write time-out through poll(), a close
// that waits for the queued output (TIOCOUTQ) as long as the write time-out allows.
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
    std::size_t write(const char *data, std::size_t size) override;
    // Hung up (a USB board unplugged, a pseudo-terminal's other end closed), or the last write
    // failed as only a device that has gone fails (EIO, ENXIO, ENODEV).
    bool isGone() const override;
    void purge() override;
    void close() noexcept override;

private:
    std::size_t writeAll(const char *data, std::size_t size);
    void drainOutput() noexcept;

    int m_fd = -1;
    int m_lastWriteError = 0;
    WriteTimeouts m_timeouts;
};

} // namespace serial
