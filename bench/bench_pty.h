#pragma once

#include <QString>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

// The board in a benchmark: a pseudo-terminal pair whose master is read without blocking.
class BenchPty
{
public:
    BenchPty()
    {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_path = QString::fromLocal8Bit(name);
    }
    ~BenchPty()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    BenchPty(const BenchPty &) = delete;
    BenchPty &operator=(const BenchPty &) = delete;

    bool isOpen() const { return !m_path.isEmpty(); }
    int master() const { return m_master; }
    // The slave's path, which the program opens as its port.
    QString path() const { return m_path; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
