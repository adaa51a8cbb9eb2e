#include "serial_device_posix.h"

#include "announced_ports.h"
#include "port_list.h"
#include "serial_device_posix_baud.h"
#include "system_paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace serial {

namespace {

[[noreturn]] void fail(Operation operation, int code)
{
    throw SerialError(operation, code);
}

// The termios constant of a speed, or B0 when the table has none.
speed_t standardSpeed(int rate)
{
    switch (rate) {
    case 110:
        return B110;
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        return B0;
    }
}

tcflag_t characterSize(DataBits bits)
{
    switch (bits) {
    case Data5:
        return CS5;
    case Data6:
        return CS6;
    case Data7:
        return CS7;
    case Data8:
        return CS8;
    }
    return CS8;
}

tcflag_t parityFlags(Parity parity)
{
    switch (parity) {
    case NoParity:
        return 0;
    case OddParity:
        return PARENB | PARODD;
    case EvenParity:
        return PARENB;
    // Stick parity: CMSPAR with PARODD sends a 1 (mark), without it a 0 (space).
    case MarkParity:
        return PARENB | CMSPAR | PARODD;
    case SpaceParity:
        return PARENB | CMSPAR;
    }
    return 0;
}

// What termios cannot express is refused rather than dropped: Linux ties RTS handshaking and
// CTS output flow together (CRTSCTS) and has no DSR output flow, DTR handshake or RTS toggle.
bool expressible(const FlowSettings &flow)
{
    return flow.outCtsFlow == (flow.rtsControl == RtsHandshake) && !flow.outDsrFlow
        && flow.dtrControl != DtrHandshake && flow.rtsControl != RtsToggle;
}

constexpr tcflag_t kLineFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;

// Modem-line requests that a device without modem lines cannot take are no error.
bool lacksModemLines(int code)
{
    return code == ENOTTY || code == EINVAL;
}

void setModemLine(int fd, int line, bool on)
{
    if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) != 0 && !lacksModemLines(errno))
        fail(Operation::SetLineSettings, errno);
}

// Unix98 pseudo-terminal slaves: majors 136 to 143.
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;

// The kernel's output queue of an open port, for the close.
class PosixOutputQueue final : public OutputQueue
{
public:
    explicit PosixOutputQueue(int fd)
        : m_fd(fd)
    { }

    long queuedBytes() override
    {
        int queued = 0;
        // A device that has gone fails the request: nothing can leave.
        return ::ioctl(m_fd, TIOCOUTQ, &queued) == 0 ? queued : -1;
    }
    void pause() override { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
    Clock::time_point now() override { return Clock::now(); }
    // Else the kernel's own close would wait up to 30 s for a stopped line.
    void discard() override { ::tcflush(m_fd, TCOFLUSH); }

private:
    int m_fd;
};

} // namespace

int timedOutCode()
{
    return ETIMEDOUT;
}

bool isPseudoTerminalSlave(const struct stat &info)
{
    return S_ISCHR(info.st_mode) && major(info.st_rdev) >= kFirstPtySlaveMajor
        && major(info.st_rdev) <= kLastPtySlaveMajor;
}

std::string posixDevicePath(const std::string &portName)
{
    if (portName.size() > 3 && std::toupper(static_cast<unsigned char>(portName[0])) == 'C'
        && std::toupper(static_cast<unsigned char>(portName[1])) == 'O'
        && std::toupper(static_cast<unsigned char>(portName[2])) == 'M' && portName[3] != '0') {
        int number = 0;
        for (std::size_t i = 3; i < portName.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(portName[i])) || number > 100000)
                return portName;
            number = number * 10 + (portName[i] - '0');
        }
        return systemPaths().dev + "/ttyS" + std::to_string(number - 1);
    }
    return portName;
}

bool namesSamePort(const std::string &first, const std::string &second)
{
    const std::string firstPath = posixDevicePath(first);
    const std::string secondPath = posixDevicePath(second);
    if (firstPath == secondPath)
        return true;
    // stat() follows links: a by-id name and its kernel name meet in one device node.
    struct stat a
    {
    };
    struct stat b
    {
    };
    if (::stat(firstPath.c_str(), &a) != 0 || ::stat(secondPath.c_str(), &b) != 0)
        return false;
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode))
        return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void configureTermios(termios &tio, const LineSettings &settings)
{
    // Raw transfer: no translation, no echo, no signals, no parity checking on input.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF
        | IXANY | INPCK | IGNPAR);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~kLineFlags;
    tio.c_cflag |= CREAD | CLOCAL | characterSize(settings.dataBits) | parityFlags(settings.parity);
    // 1.5 stop bits: CSTOPB, which a UART sends as 1.5 with five data bits and as 2 otherwise.
    if (settings.stopBits != OneStop)
        tio.c_cflag |= CSTOPB;
    if (settings.flow.rtsControl == RtsHandshake)
        tio.c_cflag |= CRTSCTS;
    if (settings.flow.xonXoffOut)
        tio.c_iflag |= IXON;
    if (settings.flow.xonXoffIn)
        tio.c_iflag |= IXOFF;
    tio.c_cc[VSTART] = static_cast<cc_t>(settings.flow.xonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(settings.flow.xoffChar);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
}

PosixDevice::~PosixDevice()
{
    close();
}

void PosixDevice::open(const std::string &portName)
{
    if (isOpen())
        return;
    const std::string path = posixDevicePath(portName);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fail(Operation::Open, errno);
    struct stat info
    {
    };
    const bool exclusive = ::fstat(fd, &info) == 0 && !isPseudoTerminalSlave(info);
    // Not shared: flock keeps out other programs that lock, TIOCEXCL every other opener.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || (exclusive && ::ioctl(fd, TIOCEXCL) != 0)) {
        const int code = errno;
        ::close(fd);
        fail(Operation::Open, code);
    }
    m_fd = fd;
    m_exclusive = exclusive;
    m_lineFound = ::tcgetattr(fd, &m_foundLine) == 0 && readBaudRate(fd, &m_foundRate) == 0;
    // The system has raised DTR as it opened the device: a board that resets on it has restarted.
    m_mayRestartBoard = isUsbSerialPort(portName) || announcedPortRestartsOnOpen(portName);
}

void PosixDevice::setupQueues(int, int)
{
    // The kernel's queues have a fixed size; there is nothing to request.
}

void PosixDevice::applyLineSettings(const LineSettings &settings)
{
    if (!expressible(settings.flow))
        fail(Operation::SetLineSettings, EINVAL);

    termios tio {};
    if (::tcgetattr(m_fd, &tio) != 0)
        fail(Operation::SetLineSettings, errno);
    configureTermios(tio, settings);

    const int rate = baudRateValue(settings.baudRate, settings.customBaudRate);
    if (rate <= 0)
        fail(Operation::SetLineSettings, EINVAL);
    const speed_t speed = standardSpeed(rate);
    cfsetispeed(&tio, speed == B0 ? B38400 : speed);
    cfsetospeed(&tio, speed == B0 ? B38400 : speed);
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
        fail(Operation::SetLineSettings, errno);
    if (speed == B0) {
        if (const int code = setArbitraryBaudRate(m_fd, rate))
            fail(Operation::SetLineSettings, code);
    }

    // tcsetattr succeeds when any part was taken: read back so that nothing is dropped silently.
    termios applied {};
    int appliedRate = 0;
    if (::tcgetattr(m_fd, &applied) != 0)
        fail(Operation::SetLineSettings, errno);
    if (const int code = readBaudRate(m_fd, &appliedRate))
        fail(Operation::SetLineSettings, code);
    if ((applied.c_cflag & kLineFlags) != (tio.c_cflag & kLineFlags)
        || (applied.c_iflag & (IXON | IXOFF)) != (tio.c_iflag & (IXON | IXOFF))
        || appliedRate != rate) {
        fail(Operation::SetLineSettings, EINVAL);
    }

    m_settings = settings;

    if (settings.flow.dtrControl != DtrHandshake)
        setModemLine(m_fd, TIOCM_DTR, settings.flow.dtrControl == DtrOn);
    if (settings.flow.rtsControl != RtsHandshake)
        setModemLine(m_fd, TIOCM_RTS, settings.flow.rtsControl == RtsOn);
}

void PosixDevice::applyTimeouts(const WriteTimeouts &)
{
    // Reads never wait (VMIN and VTIME 0) and writes never wait: the output times a stalled line.
}

std::size_t PosixDevice::writeSome(const char *data, std::size_t size)
{
    m_lastWriteError = 0;
    if (!isOpen()) {
        m_lastWriteError = EBADF;
        fail(Operation::Write, EBADF);
    }
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(m_fd, data + written, size - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The driver's queue is full (EAGAIN); a failure after some bytes went comes next time.
        if (n == 0 || errno == EAGAIN || written > 0)
            break;
        m_lastWriteError = errno;
        fail(Operation::Write, errno);
    }
    return written;
}

Readiness PosixDevice::readiness() const
{
    return isOpen() ? Readiness {Readiness::Writable, m_fd} : Readiness {};
}

bool PosixDevice::isGone() const
{
    if (!isOpen())
        return false;
    if (m_lastWriteError == EIO || m_lastWriteError == ENXIO || m_lastWriteError == ENODEV)
        return true;
    pollfd watch {m_fd, 0, 0};
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL));
}

void PosixDevice::purge()
{
    // Input only: flushing the output would throw away codes that a finished send handed over
    // (on a pseudo-terminal even those already on their way to the other side).
    if (::tcflush(m_fd, TCIFLUSH) != 0)
        fail(Operation::Purge, errno);
}

void PosixDevice::startReading()
{
    if (!isOpen())
        fail(Operation::Read, EBADF);
    m_reading = true;
}

std::size_t PosixDevice::readSome(char *data, std::size_t size)
{
    if (!isOpen())
        fail(Operation::Read, EBADF);
    for (;;) {
        const ssize_t n = ::read(m_fd, data, size);
        if (n > 0)
            return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            fail(Operation::Read, errno);
        // With no byte to wait for (VMIN 0) a read finds nothing, or the end of a hung-up line.
        if (size > 0 && isGone())
            fail(Operation::Read, EIO);
        return 0;
    }
}

Readiness PosixDevice::inputReadiness() const
{
    return isOpen() && m_reading ? Readiness {Readiness::Readable, m_fd} : Readiness {};
}

void PosixDevice::restoreLine() noexcept
{
    if (!m_lineFound)
        return;
    ::tcsetattr(m_fd, TCSANOW, &m_foundLine);
    // A speed outside the termios table comes back through the arbitrary-rate interface.
    if (m_foundRate > 0 && standardSpeed(m_foundRate) == B0)
        setArbitraryBaudRate(m_fd, m_foundRate);
}

void PosixDevice::close(std::string_view unsent) noexcept
{
    if (!isOpen())
        return;
    PosixOutputQueue queue(m_fd);
    drainOutput(queue, m_settings, unsent,
        [this](const char *data, std::size_t size) { return writeSome(data, size); });
    restoreLine();
    if (m_exclusive)
        ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
    m_exclusive = false;
    m_lineFound = false;
    m_lastWriteError = 0;
    m_mayRestartBoard = false;
    m_reading = false;
}

std::unique_ptr<Device> makeDevice()
{
    return std::make_unique<PosixDevice>();
}

} // namespace serial
