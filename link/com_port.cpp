#include "com_port.h"

#include "com_port_error.h"
#include "command_codes.h"
#include "readiness_notifier.h"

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
    : ComPort(serial::makeDevice(), Scheduler::qt(), parent)
{ }

ComPort::ComPort(std::unique_ptr<serial::Device> device, Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_device(std::move(device))
    , m_scheduler(scheduler)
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

void ComPort::changeSettings(const LineSettings &settings)
{
    if (settings == m_settings)
        return;
    if (m_connected && m_updateCount == 0) {
        applyLineSettings(settings);
    } else if (m_connected) {
        m_heldBack = true;
    }
    m_settings = settings;
}

void ComPort::applyLineSettings(const LineSettings &settings)
{
    onDevice(m_port, [&] { m_device->applyLineSettings(settings); });
    m_applied = settings;
    m_output.setLimit(serial::outputLimit(settings));
}

void ComPort::setBaudRate(BaudRate rate)
{
    LineSettings settings = m_settings;
    settings.baudRate = rate;
    changeSettings(settings);
}

void ComPort::setDataBits(DataBits bits)
{
    LineSettings settings = m_settings;
    settings.dataBits = bits;
    changeSettings(settings);
}

void ComPort::setStopBits(StopBits bits)
{
    LineSettings settings = m_settings;
    settings.stopBits = bits;
    changeSettings(settings);
}

void ComPort::setParity(Parity parity)
{
    LineSettings settings = m_settings;
    settings.parity = parity;
    changeSettings(settings);
}

void ComPort::setFlowControl(const FlowSettings &flow)
{
    LineSettings settings = m_settings;
    settings.flow = flow;
    changeSettings(settings);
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
    m_output.reset();
    m_broken = false;
    m_notifier
        = std::make_unique<ReadinessNotifier>(m_device->readiness(), [this] { moveOutput(); });
    m_connected = true;
    if (m_updateCount > 0)
        m_startPending = true;
    else
        watchBoardStart();
    emit connectionChanged(true);
    if (m_starting)
        emit startingChanged(true);
}

void ComPort::applyConfiguration()
{
    onDevice(m_port, [this] { m_device->setupQueues(kInputQueueSize, kOutputQueueSize); });
    applyLineSettings(m_settings);
    onDevice(m_port, [this] { m_device->applyTimeouts(m_timeouts); });
}

void ComPort::close()
{
    if (!m_connected)
        return;
    onDevice(m_port, [this] { m_device->purge(); });
    const bool wasStarting = closeDevice();
    m_connected = false;
    if (wasStarting)
        emit startingChanged(false);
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
    const bool wasStarting = closeDevice();
    m_connected = false;
    if (wasStarting)
        emit startingChanged(false);
    emit connectionChanged(false);
}

// Returns whether the port was waiting for its board's start.
bool ComPort::closeDevice() noexcept
{
    stopStallClock();
    // What was held for a board that is still starting stays behind (see the class comment).
    m_output.dropHeld();
    // The notifiers go before the descriptor they watch.
    m_notifier.reset();
    const bool wasStarting = stopWatchingBoardStart();
    m_device->close(m_output.waiting());
    m_output.reset();
    return wasStarting;
}

int ComPort::write(const QByteArray &text)
{
    try {
        onDevice(m_port, [&] {
            m_output.write(text.constData(), static_cast<std::size_t>(text.size()), writeSome());
        });
    } catch (const ComPortError &) {
        // What waited may have gone before the refusal: the clock follows it all the same.
        followOutput();
        throw;
    }
    followOutput();
    return static_cast<int>(text.size());
}

serial::WriteSome ComPort::writeSome()
{
    return [this](const char *data, std::size_t size) {
        const std::size_t went = m_device->writeSome(data, size);
        m_taken += went;
        return went;
    };
}

// Offers the driver what waits; false when the device failed, which is then reported.
bool ComPort::offerOutput()
{
    try {
        m_output.move(writeSome());
    } catch (const serial::SerialError &error) {
        failInBackground(error);
        return false;
    }
    return true;
}

// The line has room again: what waits goes on.
void ComPort::moveOutput()
{
    const std::uint64_t before = m_taken;
    if (!offerOutput())
        return;
    followOutput();
    if (m_taken > before)
        emit bytesWritten(static_cast<qint64>(m_taken - before));
}

// The line has taken nothing for kStallTime while bytes waited, unless it moved just now and the
// event loop has not told yet.
void ComPort::onStallTime()
{
    stopStallClock();
    const std::uint64_t before = m_taken;
    if (!offerOutput())
        return;
    const bool moved = m_taken > before;
    if (!moved && m_output.movable() > 0)
        m_output.markStalled();
    followOutput();
    if (moved)
        emit bytesWritten(static_cast<qint64>(m_taken - before));
    else if (m_output.stalled())
        emit errorOccurred(ComPortError(serial::Operation::Write, serial::timedOutCode(), m_port));
}

// Watches the line while bytes wait to go, and times it while it is not known to be stalled:
// from the moment bytes began to wait, or last went. Held bytes are not waiting for the line.
void ComPort::followOutput()
{
    const bool moved = m_taken != m_takenFollowed;
    m_takenFollowed = m_taken;
    if (moved)
        m_broken = false;
    const bool waiting = m_connected && m_output.movable() > 0;
    if (m_notifier)
        m_notifier->setEnabled(waiting && !m_broken);
    if (!waiting || m_broken || m_output.stalled()) {
        stopStallClock();
        return;
    }
    if (moved)
        stopStallClock();
    if (m_stallClock == 0)
        m_stallClock = m_scheduler.start(serial::kStallTime, [this] { onStallTime(); });
}

void ComPort::stopStallClock()
{
    if (m_stallClock != 0)
        m_scheduler.stop(m_stallClock);
    m_stallClock = 0;
}

// The device failed while nothing was being written: told once, and not watched again (a
// descriptor in error stays ready) until bytes go again.
void ComPort::failInBackground(const serial::SerialError &error)
{
    m_takenFollowed = m_taken;
    m_broken = true;
    followOutput();
    emit errorOccurred(ComPortError(error, m_port));
}

// After the opening of a port whose board may have restarted: the probe goes, and what is
// written from now on is held until the board greets or the bound has passed.
void ComPort::watchBoardStart() noexcept
{
    m_startPending = false;
    if (!m_device->mayRestartBoard())
        return;
    m_startClock = m_scheduler.start(serial::kLongestBoardStart, [this] { endBoardStart(); });
    if (m_startClock == 0)
        return; // a wait without its bound could hold the codes for ever
    m_greeting.reset();
    try {
        // A greeting from before the opening says nothing of this start.
        m_device->purge();
        m_device->startReading();
        m_inputNotifier = std::make_unique<ReadinessNotifier>(
            m_device->inputReadiness(), [this] { readInput(); });
        m_inputNotifier->setEnabled(true);
    } catch (const serial::SerialError &) {
        stopReadingInput(); // unheard, the board is waited for up to the bound
    }
    try {
        m_output.write(kGreetingProbe, kGreetingProbeLength, writeSome());
    } catch (const serial::SerialError &) {
        // A device that fails now fails the held codes too, where it is reported.
    }
    m_output.hold();
    followOutput();
    m_starting = true;
}

// What the board wrote: looked through for its greeting, then dropped. A board that floods the
// line is read a bounded amount each time round the event loop.
void ComPort::readInput()
{
    constexpr std::size_t kMostPerTurn = 4096;
    char buffer[256];
    try {
        for (std::size_t read = 0; read < kMostPerTurn;) {
            const std::size_t got = m_device->readSome(buffer, sizeof buffer);
            if (got == 0)
                return;
            read += got;
            if (m_greeting.heard(buffer, got)) {
                endBoardStart();
                return;
            }
        }
    } catch (const serial::SerialError &) {
        stopReadingInput();
    }
}

// The board greeted, or the bound has passed: what was held goes at once.
void ComPort::endBoardStart()
{
    if (!stopWatchingBoardStart())
        return;
    emit startingChanged(false);
    if (m_connected)
        moveOutput();
}

// Returns whether the port was waiting; the output is no longer held.
bool ComPort::stopWatchingBoardStart() noexcept
{
    m_startPending = false;
    if (m_startClock != 0)
        m_scheduler.stop(m_startClock);
    m_startClock = 0;
    stopReadingInput();
    m_output.release();
    const bool wasStarting = m_starting;
    m_starting = false;
    return wasStarting;
}

void ComPort::stopReadingInput() noexcept
{
    m_inputNotifier.reset();
    m_device->stopReading();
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
    const bool watch = m_startPending && m_connected;
    m_heldBack = false;
    m_startPending = false;
    if (!write)
        return;
    try {
        applyConfiguration();
    } catch (...) {
        // What the device refused is not kept: the settings are those it took last.
        m_settings = m_applied;
        throw;
    }
    if (!watch)
        return;
    watchBoardStart();
    if (m_starting)
        emit startingChanged(true);
}
