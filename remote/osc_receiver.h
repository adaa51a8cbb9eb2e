#pragma once

#include "once_log.h"
#include "remote_control.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

// OSC input: datagrams on a UDP port, each decoded (decodeOsc()) into presses, emitted in the
// order they arrived, each from the event loop of the thread the receiver lives in (never from
// inside the socket's signal). Unknown addresses and malformed packets press nothing and are
// logged once per address. A datagram is decoded whole before the next.
//
// In a flood, presses are lost in two places: in the system, when the socket's receive buffer
// is full (asked large, kReceiveBufferBytes), and here, beyond kMaxWaitingPresses. Both are
// counted and said at most once a second (LossLog); the system's drops only where it tells them
// (Linux), each datagram it dropped counted as one press.
class OscReceiver : public QObject
{
    Q_OBJECT

public:
    // Datagrams handled before the event loop gets its turn again: a flood of them must not
    // keep the window's timers and clicks waiting.
    static constexpr int kDatagramsPerTurn = 32;
    // Presses posted and not yet emitted: beyond this many (a packet full of them, faster than
    // the window clicks) they are dropped rather than queued.
    static constexpr int kMaxWaitingPresses = 256;
    // The receive buffer asked for: about ten thousand small datagrams on Linux. The system may
    // give less (Linux: up to net.core.rmem_max, and reports twice what it took).
    static constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

    explicit OscReceiver(QObject *parent = nullptr);

    // Listens on the address and port, which no other program may share; throws RemoteError
    // when that fails (the port is in use). Port 0 takes a free one.
    void listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_socket.localPort(); }

    // Asks for another receive buffer on the listening socket; returns the size the system
    // reports it gave, as receiveBufferSize() does.
    int setReceiveBufferSize(int bytes);
    int receiveBufferSize() const { return m_receiveBufferBytes; }

    // Where the lines about ignored messages and lost presses go (standard error unless set).
    void setLog(OnceLog::Write write);

signals:
    // A press on the selected channels (channel 0) or on channel 1 to 4 alone.
    void pressed(RemoteControl control, int channel);

private:
    void readDatagrams();
    void handle(const QByteArray &datagram);
    // Counts the datagrams the system dropped since it was last asked.
    void takeSystemDrops();

    QUdpSocket m_socket;
    OnceLog m_log;
    LossLog m_losses;
    int m_waiting = 0;
    int m_receiveBufferBytes = 0;
    // The socket's count of dropped datagrams, as last read.
    quint32 m_systemDrops = 0;
};
