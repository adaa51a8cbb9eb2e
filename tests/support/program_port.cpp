#include "program_port.h"

#include "serial_device_posix.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

ProgramPort::ProgramPort(const QString &portName)
{
    const std::string path = serial::posixDevicePath(portName.toStdString());
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return;
    termios tio {};
    ::tcgetattr(m_fd, &tio);
    serial::configureTermios(tio, LineSettings {});
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ::tcsetattr(m_fd, TCSANOW, &tio);
}

ProgramPort::~ProgramPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ProgramPort::write(const QByteArray &bytes)
{
    return m_fd >= 0 && ::write(m_fd, bytes.constData(), bytes.size()) == bytes.size();
}

QByteArray ProgramPort::readAll()
{
    QByteArray bytes;
    char buffer[256];
    for (;;) {
        const ssize_t count = m_fd < 0 ? -1 : ::read(m_fd, buffer, sizeof buffer);
        if (count <= 0)
            return bytes;
        bytes.append(buffer, count);
    }
}

void ProgramPort::dropUnread()
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIFLUSH);
}
