#pragma once

#include <QByteArray>
#include <QString>

#include <termios.h>

// The LED controller in tests: a pseudo-terminal pair. The program opens the slave's path as its
// port; the test reads the exact bytes from the master and the line settings the program
// applied. Closing the master makes later writes fail as an unplugged board does.
class PtyController
{
public:
    PtyController();
    ~PtyController();

    PtyController(const PtyController &) = delete;
    PtyController &operator=(const PtyController &) = delete;

    QString path() const { return m_path; }
    // Every byte written so far and not yet taken, or at most that many of them.
    QByteArray takeBytes(qsizetype most = -1);
    // The slave's settings as the master sees them.
    termios settings() const;
    // The speed in baud, also for rates outside the termios table.
    int baudRate() const;
    void unplug();
    // Stops reading: fills the queue towards the test until it takes no more, so that the
    // program's next write finds no room. takeBytes() empties it again.
    void stopReading();
    // Bytes from the board to the program (XOFF, XON), acted on by the line discipline before
    // this returns.
    void sendToProgram(const QByteArray &bytes);

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
