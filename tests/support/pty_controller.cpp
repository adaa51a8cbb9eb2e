#include "pty_controller.h"

#include "com_port.h"
#include "command_codes.h"
#include "serial_device_posix_baud.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

PtyController::PtyController()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        qFatal("openpty failed");
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_path = QString::fromLocal8Bit(name);
}

PtyController::~PtyController()
{
    unplug();
    if (m_slave >= 0)
        ::close(m_slave);
}

QByteArray PtyController::takeBytes(qsizetype most)
{
    QByteArray bytes;
    char buffer[4096];
    while (most < 0 || bytes.size() < most) {
        const std::size_t room
            = most < 0 ? sizeof buffer : std::min(sizeof buffer, std::size_t(most - bytes.size()));
        const ssize_t n = m_master < 0 ? -1 : ::read(m_master, buffer, room);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

termios PtyController::settings() const
{
    termios tio {};
    ::tcgetattr(m_master, &tio);
    return tio;
}

int PtyController::baudRate() const
{
    int rate = 0;
    serial::readBaudRate(m_master, &rate);
    return rate;
}

void PtyController::stopReading()
{
    ::fcntl(m_slave, F_SETFL, ::fcntl(m_slave, F_GETFL) | O_NONBLOCK);
    const QByteArray filler(1024, '.');
    // Large writes first, then small ones for the last gaps, until none has gone for a while. The
    // kernel moves queued bytes on to the reader's side in the background, which makes room
    // again; and poll() reports no room while small writes still fit, so it is not asked.
    using Clock = std::chrono::steady_clock;
    auto lastWent = Clock::now();
    while (Clock::now() - lastWent < std::chrono::milliseconds(200)) {
        for (const qsizetype size : {filler.size(), qsizetype(3), qsizetype(1)}) {
            while (::write(m_slave, filler.constData(), size) > 0)
                lastWent = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PtyController::sendToProgram(const QByteArray &bytes)
{
    if (::write(m_master, bytes.constData(), bytes.size()) != bytes.size())
        qFatal("write to the pseudo-terminal failed");
    // A read on the slave side that finds nothing first waits for the kernel's pending input
    // work, which is where a stop or start character takes effect.
    ::fcntl(m_slave, F_SETFL, ::fcntl(m_slave, F_GETFL) | O_NONBLOCK);
    char buffer[64];
    while (::read(m_slave, buffer, sizeof buffer) > 0) { }
}

void PtyController::writeToProgram(const QByteArray &bytes)
{
    const int before = unreadByProgram();
    if (::write(m_master, bytes.constData(), bytes.size()) != bytes.size())
        qFatal("write to the pseudo-terminal failed");
    // The kernel hands them on to the slave's side in the background.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (unreadByProgram() < before + bytes.size() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

int PtyController::unreadByProgram() const
{
    int unread = 0;
    ::ioctl(m_slave, FIONREAD, &unread);
    return unread;
}

bool PtyController::answerProbe(const ComPort &port)
{
    if (!port.isStarting() || takeBytes(kGreetingProbeLength) != QByteArray(kGreetingProbe))
        return false;
    writeToProgram(kBoardGreeting);
    return QTest::qWaitFor([&port] { return !port.isStarting(); });
}

void PtyController::makeRaw()
{
    termios tio {};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
}

void PtyController::unplug()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}
