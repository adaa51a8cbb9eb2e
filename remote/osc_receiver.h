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

    explicit OscReceiver(QObject *parent = nullptr);

    // Listens on the address and port, which no other program may share; throws RemoteError
    // when that fails (the port is in use). Port 0 takes a free one.
    void listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_socket.localPort(); }

    // Where the lines about ignored messages go (standard error unless set).
    void setLog(OnceLog::Write write) { m_log.setWrite(std::move(write)); }

signals:
    void pressed(RemoteControl control);

private:
    void readDatagrams();
    void handle(const QByteArray &datagram);

    QUdpSocket m_socket;
    OnceLog m_log;
    int m_waiting = 0;
};
