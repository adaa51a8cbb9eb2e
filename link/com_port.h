#pragma once

#include "port_settings.h"
#include "serial_device.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// The serial port component: its name, its line settings and whether it is open. Setting a
// value equal to the current one changes nothing. A new value on a closed port is stored for the
// next open(); on an open port it takes effect at once: a name of another device closes the port
// and opens the new one (another name of the same device is only stored), a new line setting is
// applied to the device. Setting a name of the open device again when that device has gone
// (unplugged) closes and reopens the port, which is how a board that was plugged back in is
// reached again. Between beginUpdate() and endUpdate()
// the configuration of an open port is held back and written once at the end. Every failure
// raises ComPortError; nothing here retries, and no failure closes or opens the port by itself.
class ComPort : public QObject
{
    Q_OBJECT

public:
    explicit ComPort(QObject *parent = nullptr);
    explicit ComPort(std::unique_ptr<serial::Device> device, QObject *parent = nullptr);
    // Releases the port if it is open.
    ~ComPort() override;

    const QString &portName() const { return m_port; }
    void setPortName(const QString &port);
    BaudRate baudRate() const { return m_settings.baudRate; }
    void setBaudRate(BaudRate rate);
    DataBits dataBits() const { return m_settings.dataBits; }
    void setDataBits(DataBits bits);
    StopBits stopBits() const { return m_settings.stopBits; }
    void setStopBits(StopBits bits);
    Parity parity() const { return m_settings.parity; }
    void setParity(Parity parity);
    const FlowSettings &flowControl() const { return m_settings.flow; }
    void setFlowControl(const FlowSettings &flow);
    const LineSettings &settings() const { return m_settings; }

    bool isOpen() const { return m_connected; }
    // Opens the named port, then requests its queues, applies the line settings and the
    // time-outs; any failure releases the device again. Does nothing on an open port.
    void open();
    // Drops unread input, lets the written codes leave (see serial::Device::close()) and
    // releases the port; when the drop fails the port stays open.
    void close();
    // Writes the bytes as one write and returns when it has finished or timed out.
    int write(const QByteArray &text);

    void beginUpdate();
    void endUpdate();

signals:
    // Every open (true) and every close (false), for the connection lamp.
    void connectionChanged(bool connected);
    // The port's name has changed.
    void portNameChanged(const QString &portName);

private:
    void rename(const QString &port);
    template<class T> void change(T &field, const T &value);
    void applyConfiguration();
    void release() noexcept;

    std::unique_ptr<serial::Device> m_device;
    QString m_port = QStringLiteral("COM1");
    LineSettings m_settings;
    WriteTimeouts m_timeouts;
    bool m_connected = false;
    int m_updateCount = 0;
    bool m_heldBack = false; // a change to write to the open port at endUpdate()
};
