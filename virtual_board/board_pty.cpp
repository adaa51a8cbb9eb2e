#include "board_pty.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

BoardPty::BoardPty(QObject *parent)
    : QObject(parent)
{
    termios line {};
    ::cfmakeraw(&line);
    line.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&line, B9600);
    ::cfsetospeed(&line, B9600);
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, &line, nullptr) != 0) {
        m_error = errno;
        m_master = m_slave = -1;
        return;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &BoardPty::readAvailable);
    watchOpenings();
}

BoardPty::~BoardPty()
{
    delete m_notifier;
    delete m_openingNotifier;
    if (m_inotify >= 0)
        ::close(m_inotify); // before the slave, whose close it would report
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

// Watched after the board's own opening of the slave, so every opening seen is another
// program's.
void BoardPty::watchOpenings()
{
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0
        || ::inotify_add_watch(m_inotify, m_slavePath.toLocal8Bit().constData(), IN_OPEN | IN_CLOSE)
            < 0) {
        m_watchError = errno;
        return;
    }
    m_openingNotifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
    connect(m_openingNotifier, &QSocketNotifier::activated, this, &BoardPty::readAvailable);
}

void BoardPty::readOpenings()
{
    if (m_inotify < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(m_inotify, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return; // EAGAIN: all is read
        for (const char *at = buffer; at < buffer + count;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                m_openers = 0; // the count is lost: the next opening counts as a first one
            } else if (event->mask & IN_OPEN) {
                if (m_openers++ == 0) {
                    ::tcflush(m_slave, TCIFLUSH);
                    emit opened();
                }
            } else if (event->mask & IN_CLOSE) {
                m_openers = std::max(0, m_openers - 1);
            }
        }
    }
}

void BoardPty::readAvailable()
{
    if (m_master < 0)
        return;
    readOpenings();
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(m_master, buffer, sizeof buffer);
        if (count > 0) {
            bytes.append(buffer, count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: all is read
    }
    if (!bytes.isEmpty())
        emit received(bytes, readUartFormat(m_master));
}

void BoardPty::write(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(m_master, bytes.constData() + written,
            static_cast<std::size_t>(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return; // EAGAIN: the slave's queue is full
        written += count;
    }
}
