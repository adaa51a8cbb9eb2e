#pragma once

#include "uart_line.h"

#include <QObject>
#include <QString>

class QSocketNotifier;

// The board's end of a pseudo-terminal pair. The PC opens the slave as its serial port; the
// board reads what the PC sends from the master through a socket notifier, so it waits without
// polling, and reads the format the PC set from the master's side. The board keeps the slave open
// too: the master then never reads a hang-up (which would wake the notifier for ever) while no
// program has the port open, and the slave keeps the PC's settings between openings. The slave
// starts raw at 9600 baud, 8N1, as the board's UART runs, so that what the board writes reaches
// a program byte for byte even before it sets the line.
//
// A program opening the slave is seen through inotify on the slave's path, the way a real port
// sees its DTR line rise: opened() tells when a program opens the port while no other has it
// open. What the board wrote while nobody had the port open is dropped then, as on a real line.
class BoardPty : public QObject
{
    Q_OBJECT

public:
    explicit BoardPty(QObject *parent = nullptr);
    ~BoardPty() override;

    // Whether the pair was made; otherwise error() holds the errno of openpty.
    bool isOpen() const { return m_master >= 0; }
    int error() const { return m_error; }
    // 0 when the openings of the port are watched; otherwise the errno of inotify.
    int watchError() const { return m_watchError; }
    // The slave's path, the name the PC opens.
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Reads everything that has arrived and hands it on, after the openings that came before it;
    // the notifiers call it.
    void readAvailable();
    // Writes bytes towards the PC. A line that takes nothing more (no program has read for a
    // long time) drops them, as a real serial line does.
    void write(const QByteArray &bytes);

signals:
    void received(const QByteArray &bytes, const UartFormat &format);
    void opened();

private:
    void watchOpenings();
    void readOpenings();

    int m_master = -1;
    int m_slave = -1;
    int m_error = 0;
    int m_inotify = -1;
    int m_watchError = 0;
    int m_openers = 0; // programs other than the board that hold the slave open
    QString m_slavePath;
    QSocketNotifier *m_notifier = nullptr;
    QSocketNotifier *m_openingNotifier = nullptr;
};
