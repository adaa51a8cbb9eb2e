#pragma once

#include <QByteArray>
#include <QString>

// A program on a board's port that also listens: it opens the port as LatasRGB does
// (non-blocking, no controlling terminal, raw at 9600 baud 8N1), writes, and reads what the
// board writes back. Closed when it goes.
class ProgramPort
{
public:
    explicit ProgramPort(const QString &portName);
    ~ProgramPort();

    ProgramPort(const ProgramPort &) = delete;
    ProgramPort &operator=(const ProgramPort &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Writes all the bytes; false when the line took them not all.
    bool write(const QByteArray &bytes);
    // What the board has written and this program has not read yet.
    QByteArray readAll();
    // Drops what came in before (tcflush), as a program does that listens only from its opening
    // on.
    void dropUnread();

private:
    int m_fd = -1;
};
