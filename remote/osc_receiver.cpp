#include "osc_receiver.h"

#include "osc_decoder.h"
#include "remote_error.h"

#include <QNetworkDatagram>

OscReceiver::OscReceiver(QObject *parent)
    : QObject(parent)
    , m_log(writeToStandardError, QStringLiteral("OSC: more addresses were ignored; not logged"))
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &OscReceiver::readDatagrams);
}

void OscReceiver::listen(const QHostAddress &address, quint16 port)
{
    // Exclusive: on Linux no SO_REUSEADDR (which would let a second program share the port
    // and take its datagrams), on Windows SO_EXCLUSIVEADDRUSE.
    if (m_socket.bind(address, port, QAbstractSocket::DontShareAddress))
        return;
    const QString where = QStringLiteral("%1 port %2").arg(address.toString()).arg(port);
    if (m_socket.error() == QAbstractSocket::AddressInUseError)
        throw RemoteError(QStringLiteral("OSC: %1 is in use by another program").arg(where));
    throw RemoteError(
        QStringLiteral("OSC: cannot listen on %1: %2").arg(where, m_socket.errorString()));
}

void OscReceiver::readDatagrams()
{
    // Datagrams left over wake the socket again once the loop has had its turn.
    for (int i = 0; i < kDatagramsPerTurn && m_socket.hasPendingDatagrams(); ++i)
        handle(m_socket.receiveDatagram().data());
}

void OscReceiver::handle(const QByteArray &datagram)
{
    const OscDecoded decoded = decodeOsc(datagram.constData(), std::size_t(datagram.size()));
    for (const OscIgnored &ignored : decoded.ignored) {
        const QString address = shownOscAddress(ignored.address);
        const QString reason = QString::fromStdString(ignored.reason);
        m_log.write(address, QStringLiteral("OSC: ignored \"%1\": %2").arg(address, reason));
    }
    // Each press is posted, as MIDI's are, not emitted from here: a press whose click opens a box
    // would run the box's loop inside the socket's readyRead, and the socket signals no datagram
    // while that lasts, so those sent under the box would be clicked after it instead of dropped.
    for (const RemoteControl control : decoded.presses) {
        if (m_waiting == kMaxWaitingPresses) {
            m_log.write(QStringLiteral("waiting"),
                QStringLiteral("OSC: presses arrive faster than they are handled; some dropped"));
            return;
        }
        ++m_waiting;
        QMetaObject::invokeMethod(
            this,
            [this, control] {
                --m_waiting;
                emit pressed(control);
            },
            Qt::QueuedConnection);
    }
}
