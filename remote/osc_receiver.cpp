#include "osc_receiver.h"

#include "osc_decoder.h"
#include "remote_error.h"

#include <QNetworkDatagram>
#include <QVariant>

#ifdef Q_OS_LINUX
#include <linux/sock_diag.h>
#include <sys/socket.h>
#endif

OscReceiver::OscReceiver(QObject *parent)
    : QObject(parent)
    , m_log(writeToStandardError, QStringLiteral("OSC: more addresses were ignored; not logged"))
    , m_losses(QStringLiteral("OSC"), writeToStandardError)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &OscReceiver::readDatagrams);
}

void OscReceiver::setLog(OnceLog::Write write)
{
    m_log.setWrite(write);
    m_losses.setWrite(std::move(write));
}

int OscReceiver::setReceiveBufferSize(int bytes)
{
    m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, bytes);
    m_receiveBufferBytes
        = m_socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    return m_receiveBufferBytes;
}

void OscReceiver::listen(const QHostAddress &address, quint16 port)
{
    // Exclusive: on Linux no SO_REUSEADDR (which would let a second program share the port
    // and take its datagrams), on Windows SO_EXCLUSIVEADDRUSE.
    if (m_socket.bind(address, port, QAbstractSocket::DontShareAddress)) {
        setReceiveBufferSize(kReceiveBufferBytes);
        takeSystemDrops();
        return;
    }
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
    // Asked after reading: a datagram dropped later found the buffer full, so more wait to be
    // read, and the next turn asks again.
    takeSystemDrops();
}

void OscReceiver::takeSystemDrops()
{
#ifdef Q_OS_LINUX
    // The socket's own count of the datagrams it dropped, at any moment (SO_RXQ_OVFL tells the
    // same only with the next datagram received, which after a flood may never come).
    quint32 info[SK_MEMINFO_VARS] = {};
    socklen_t size = sizeof info;
    if (::getsockopt(int(m_socket.socketDescriptor()), SOL_SOCKET, SO_MEMINFO, info, &size) != 0
        || size <= SK_MEMINFO_DROPS * sizeof(quint32))
        return;
    const quint32 drops = info[SK_MEMINFO_DROPS];
    if (drops == m_systemDrops)
        return;
    m_losses.add(drops - m_systemDrops, // modulo 2^32, as the count wraps
        QStringLiteral("dropped by the system, its receive buffer of %1 KiB full")
            .arg(countText(m_receiveBufferBytes / 1024)));
    m_systemDrops = drops;
#endif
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
    for (std::size_t i = 0; i < decoded.presses.size(); ++i) {
        if (m_waiting == kMaxWaitingPresses) {
            m_losses.add(decoded.presses.size() - i,
                QStringLiteral("beyond the %1 presses waiting").arg(kMaxWaitingPresses));
            return;
        }
        const RemotePress press = decoded.presses[i];
        ++m_waiting;
        QMetaObject::invokeMethod(
            this,
            [this, press] {
                --m_waiting;
                emit pressed(press.control, press.channel);
            },
            Qt::QueuedConnection);
    }
}
