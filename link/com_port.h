#pragma once

#include "com_port_error.h"
#include "port_settings.h"
#include "scheduler.h"
#include "serial_device.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class ReadinessNotifier;

// The serial port component: its name, its line settings, whether it is open, and its output.
// Setting a value equal to the current one changes nothing. A new value on a closed port is
// stored for the next open(); on an open port it takes effect at once: a name of another device
// closes the port and opens the new one (another name of the same device is only stored), a new
// line setting is applied to the device and stored only when the device takes it. Setting a name
// of the open device again when that device has gone (unplugged) closes and reopens the port,
// which is how a board that was plugged back in is reached again. Between beginUpdate() and
// endUpdate() the configuration of an open port is held back and written once at the end; a
// refused one leaves the settings the device had taken. Every failure of a call raises
// ComPortError; nothing here retries, and no failure closes or opens the port by itself.
//
// write() never waits on the line: it hands the code to the port's output (serial::Output) and
// returns, and the bytes go in the background, whole and in order, as the line takes them. A
// write fails at once when the port is not open, when the line has taken nothing for
// serial::kStallTime while bytes waited, or when the bytes would take what waits past a second
// of the line. The output watches the line on the event loop of the GUI thread, and its stall
// clock runs on the scheduler (a virtual clock in tests). A failure found there, outside any
// write (the line took nothing for kStallTime, the device failed), comes as errorOccurred().
//
// A board that restarts when its port opens (an Uno: see serial::Device::mayRestartBoard()) loses
// what arrives while its bootloader has the line. After opening such a port, once its settings
// are applied, the port drops unread input, sends the greeting probe (kGreetingProbe) once and
// reads the line: codes written meanwhile wait in the output, whole and in order, within its
// limit, and go at once when the board's greeting (kBoardGreeting) comes, or when
// serial::kLongestBoardStart has passed since the opening for a board that never greets. A board
// that did not restart and runs the LatasRGB firmware answers the probe at once. Meanwhile
// isStarting() is true; the stall clock does not run for held codes. A close, or a change of port,
// drops what was held: a board still starting would lose it, and the close is not held up by it.
// A read that fails, or cannot start, leaves the wait to its bound. Any other port is never read
// and nothing waits for it.
class ComPort : public QObject
{
    Q_OBJECT

public:
    explicit ComPort(QObject *parent = nullptr);
    explicit ComPort(std::unique_ptr<serial::Device> device, Scheduler &scheduler = Scheduler::qt(),
        QObject *parent = nullptr);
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
    // Drops unread input, lets the written codes leave (those still waiting in the output
    // included, see serial::Device::close()) and releases the port; when the drop fails the port
    // stays open.
    void close();
    // Hands the bytes to the output and returns their number; see above.
    int write(const QByteArray &text);
    // Bytes handed to write() that the driver has not taken yet, held ones included.
    qint64 bytesWaiting() const { return static_cast<qint64>(m_output.waiting().size()); }
    // Whether the port waits for the board behind it to start (see above).
    bool isStarting() const { return m_starting; }

    void beginUpdate();
    void endUpdate();

signals:
    // Every open (true) and every close (false), for the connection lamp.
    void connectionChanged(bool connected);
    // The port's name has changed.
    void portNameChanged(const QString &portName);
    // Bytes that waited have gone to the driver; emitted from the event loop, never from inside
    // write(). bytesWaiting() is 0 once the output has drained.
    void bytesWritten(qint64 bytes);
    // A failure found in the background; the port stays open and later writes report their own.
    void errorOccurred(const ComPortError &error);
    // The wait for the board's start begins (true, after connectionChanged(true)) or ends (false:
    // the greeting came, the bound passed, or the port closes, before connectionChanged(false)).
    void startingChanged(bool starting);

private:
    void rename(const QString &port);
    void changeSettings(const LineSettings &settings);
    void applyConfiguration();
    void applyLineSettings(const LineSettings &settings);
    void release() noexcept;
    bool closeDevice() noexcept;

    serial::WriteSome writeSome();
    bool offerOutput();
    void moveOutput();
    void onStallTime();
    void followOutput();
    void stopStallClock();
    void failInBackground(const serial::SerialError &error);

    void watchBoardStart() noexcept;
    void readInput();
    void endBoardStart();
    bool stopWatchingBoardStart() noexcept;
    void stopReadingInput() noexcept;

    std::unique_ptr<serial::Device> m_device;
    Scheduler &m_scheduler;
    QString m_port = QStringLiteral("COM1");
    LineSettings m_settings;
    // What the device took last: the settings go back to it when a change is refused.
    LineSettings m_applied;
    WriteTimeouts m_timeouts;
    bool m_connected = false;
    int m_updateCount = 0;
    bool m_heldBack = false; // a change to write to the open port at endUpdate()

    serial::Output m_output;
    std::unique_ptr<ReadinessNotifier> m_notifier;
    int m_stallClock = 0; // the scheduler's timer while bytes wait on a line that is not stalled
    std::uint64_t m_taken = 0; // bytes the driver has taken since the port was made
    std::uint64_t m_takenFollowed = 0; // m_taken when the output was last followed
    bool m_broken = false; // failed in the background: not watched until bytes go again

    bool m_starting = false; // the output is held until the board greets
    bool m_startPending = false; // opened within an update: watched once it is configured
    int m_startClock = 0; // the scheduler's timer that bounds the wait
    serial::GreetingWatch m_greeting;
    std::unique_ptr<ReadinessNotifier> m_inputNotifier;
};
