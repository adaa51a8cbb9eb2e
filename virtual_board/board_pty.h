#pragma once

#include "uart_line.h"

#include <QObject>
#include <QString>

class QSocketNotifier;

// The board's end of a pseudo-terminal pair. The PC opens the slave as its serial port; the
// board reads what the PC sends from the master through a socket notifier, so it waits without
// polling, and reads the format the PC set from the master's side. The board keeps the slave open
// too: the master then never reads a hang-up (which would wake the notifier for ever) while no
// program has the port open, and the slave keeps the PC's settings between openings.
class BoardPty : public QObject
{
    Q_OBJECT

public:
    explicit BoardPty(QObject *parent = nullptr);
    ~BoardPty() override;

    // Whether the pair was made; otherwise error() holds the errno of openpty.
    bool isOpen() const { return m_master >= 0; }
    int error() const { return m_error; }
    // The slave's path, the name the PC opens.
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Reads everything that has arrived and hands it on; the notifier calls it.
    void readAvailable();

signals:
    void received(const QByteArray &bytes, const UartFormat &format);

private:
    int m_master = -1;
    int m_slave = -1;
    int m_error = 0;
    QString m_slavePath;
    QSocketNotifier *m_notifier = nullptr;
};
