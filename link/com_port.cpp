#include "com_port.h"

#include "com_port_error.h"

namespace {

// Runs one device operation on the named port and turns its failure into the port's error.
template<class Operation> auto onDevice(const QString &port, Operation &&operation)
{
    try {
        return operation();
    } catch (const serial::SerialError &error) {
        throw ComPortError(error, port);
    }
}

} // namespace

ComPort::ComPort(QObject *parent)
    : ComPort(serial::makeDevice(), parent)
{ }

ComPort::ComPort(std::unique_ptr<serial::Device> device, QObject *parent)
    : QObject(parent)
    , m_device(std::move(device))
{ }

ComPort::~ComPort()
{
    release();
}

void ComPort::setPortName(const QString &port)
{
    // An open port whose device has gone is reopened under the name set, its own included: a
    // board plugged back in comes back under its old name, and setting that name reaches it.
    const bool gone = m_connected && m_device->isGone();
    if (port == m_port && !gone)
        return;
    // Another name of the open device ("COM1" for /dev/ttyS0) is no change of port.
    if (!m_connected
        || (!gone && serial::namesSamePort(port.toStdString(), m_port.toStdString()))) {
        rename(port);
        return;
    }
    // A port whose device has gone may refuse the drop of its input; the change of port
    // releases it all the same, so that choosing another port always gets away from it.
    release();
    rename(port);
    open();
}

void ComPort::rename(const QString &port)
{
    if (port == m_port)
        return;
    m_port = port;
    emit portNameChanged(m_port);
}

template<class T> void ComPort::change(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    if (m_connected && m_updateCount > 0)
        m_heldBack = true;
    else if (m_connected)
        onDevice(m_port, [this] { m_device->applyLineSettings(m_settings); });
}

void ComPort::setBaudRate(BaudRate rate)
{
    change(m_settings.baudRate, rate);
}

void ComPort::setDataBits(DataBits bits)
{
    change(m_settings.dataBits, bits);
}

void ComPort::setStopBits(StopBits bits)
{
    change(m_settings.stopBits, bits);
}

void ComPort::setParity(Parity parity)
{
    change(m_settings.parity, parity);
}

void ComPort::setFlowControl(const FlowSettings &flow)
{
    change(m_settings.flow, flow);
}

void ComPort::open()
{
    if (m_connected)
        return;
    onDevice(m_port, [this] { m_device->open(m_port.toStdString()); });
    if (m_updateCount > 0) {
        m_heldBack = true;
    } else {
        try {
            applyConfiguration();
        } catch (...) {
            m_device->close();
            throw;
        }
    }
    m_connected = true;
    emit connectionChanged(true);
}

void ComPort::applyConfiguration()
{
    onDevice(m_port, [this] {
        m_device->setupQueues(kInputQueueSize, kOutputQueueSize);
        m_device->applyLineSettings(m_settings);
        m_device->applyTimeouts(m_timeouts);
    });
}

void ComPort::close()
{
    if (!m_connected)
        return;
    onDevice(m_port, [this] { m_device->purge(); });
    m_device->close();
    m_connected = false;
    emit connectionChanged(false);
}

void ComPort::release() noexcept
{
    if (!m_connected)
        return;
    try {
        m_device->purge();
    } catch (const serial::SerialError &) {
        // The device is released below whether or not its input could be dropped.
    }
    m_device->close();
    m_connected = false;
    emit connectionChanged(false);
}

int ComPort::write(const QByteArray &text)
{
    return static_cast<int>(onDevice(m_port,
        [&] { return m_device->write(text.constData(), static_cast<std::size_t>(text.size())); }));
}

void ComPort::beginUpdate()
{
    ++m_updateCount;
}

void ComPort::endUpdate()
{
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    const bool write = m_heldBack && m_connected;
    m_heldBack = false;
    if (write)
        applyConfiguration();
}
