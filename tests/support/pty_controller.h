#pragma once

#include <QByteArray>
#include <QString>

#include <termios.h>

class ComPort;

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
    // Bytes from the board for the program to read (a greeting): they wait in the program's
    // input, where its descriptor shows them, before this returns.
    void writeToProgram(const QByteArray &bytes);
    // How many bytes from the board wait in the program's input, unread.
    int unreadByProgram() const;
    // As a board that runs the firmware and did not restart: while the port waits for its board
    // to start (a USB board), takes the probe it sent first and answers with the greeting, and
    // returns once the port has heard it; false when the port was not waiting.
    bool answerProbe(const ComPort &port);
    // Makes the line raw, as a program that set it up before left it: what the board writes
    // while no program has set the line is not echoed back.
    void makeRaw();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
