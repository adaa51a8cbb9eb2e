#include "pty_controller.h"

#include "serial_device_posix_baud.h"

#include <fcntl.h>
#include <pty.h>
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

QByteArray PtyController::takeBytes()
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = m_master < 0 ? -1 : ::read(m_master, buffer, sizeof buffer);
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

void PtyController::unplug()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}
