#include "fixture_follower.h"

#include "can.h"
#include "com_port.h"
#include "controls.h"
#include "scheduler.h"

#include <QPointer>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// The control whose action sends the code: a preset's, a step's or the code's own button (not
// "Secuencia PC1" or "Activar", which send black as a preset does but do more).
Control controlSending(Command command)
{
    for (const ControlAction &action : kControlActions) {
        const bool sendsIt = action.kind == ControlAction::PresetColour
            || action.kind == ControlAction::Step || action.kind == ControlAction::Code;
        if (sendsIt && action.command == command)
            return action.control;
    }
    Q_UNREACHABLE();
}

} // namespace

FixtureFollower::FixtureFollower(Can &can, Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_can(can)
    , m_scheduler(scheduler)
{
    connect(&can, &Can::codeSent, this, &FixtureFollower::onCodeSent);
    connect(&can, &Can::connectionChanged, this, &FixtureFollower::onConnectionChanged);
    connect(&can, &Can::activated, this, [this] {
        m_following = true;
        sendWhatTheLineTakes();
    });
    // The board may have run codes that waited, or not: its mode is not known either.
    connect(&can, &Can::failedInBackground, this, [this] { m_mode.reset(); });
    connect(&can.port(), &ComPort::bytesWritten, this, &FixtureFollower::onBytesWritten);
}

FixtureFollower::~FixtureFollower()
{
    stopWake();
    Failures::endRun(this);
}

void FixtureFollower::follow(const fixture::Values &values)
{
    if (m_target == values)
        return;
    m_target = values;
    m_following = true;
    sendWhatTheLineTakes();
}

std::chrono::microseconds FixtureFollower::codeTime() const
{
    constexpr int kFallbackRate = 9600;
    const LineSettings &settings = m_can.port().settings();
    const int rate = baudRateValue(settings.baudRate, settings.customBaudRate);
    const long long bits = static_cast<long long>(kCommandCodeLength) * bitsPerByte(settings);
    return std::chrono::microseconds(bits * 1000000 / (rate > 0 ? rate : kFallbackRate));
}

bool FixtureFollower::drivesTheBoard() const
{
    return m_can.hasBoard() && m_can.port().isOpen() && m_can.isUnlocked() && !m_can.isActivating();
}

bool FixtureFollower::lineHasRoom() const
{
    return m_can.port().bytesWaiting() == 0
        && m_lineFreeAt - m_scheduler.time() <= codeTime() + kTimerSlack;
}

// Sends the codes toward the target that the line has room for now, each planned afresh; then
// waits for the line when more are to come.
void FixtureFollower::sendWhatTheLineTakes()
{
    if (m_sending)
        return;
    m_sending = true;
    std::optional<Failures::Failure> failure;
    bool more = false;
    while (m_following && m_target && drivesTheBoard()) {
        const std::optional<fixture::Levels> levels = m_anchor ? std::nullopt : m_can.boardLevels();
        const fixture::Plan plan = fixture::plan({levels, m_mode}, *m_target);
        if (plan.codes.empty()) {
            m_mode = plan.after.mode;
            break;
        }
        if (!lineHasRoom()) {
            more = true;
            break;
        }
        m_pressing = true;
        m_ownCodeSent = false;
        failure = Failures::failureOf([&] { m_can.press(controlSending(plan.codes.front())); });
        m_pressing = false;
        if (failure) {
            // Where the board stands is anybody's guess: the fixture's next change starts afresh.
            m_mode.reset();
            m_following = false;
            break;
        }
        // A step the can did not send (its level texts said it could not go): a preset next.
        m_anchor = !m_ownCodeSent;
        if (m_ownCodeSent)
            m_mode = plan.after.mode;
    }
    m_sending = false;

    if (more && m_can.port().bytesWaiting() == 0)
        wakeAfter(m_lineFreeAt - m_scheduler.time() - codeTime() - kTimerSlack);
    if (failure)
        report(*failure);
}

// Every code on the can's line books its time, whoever sent it; a code the follower did not
// send wins until the fixture's next change.
void FixtureFollower::onCodeSent()
{
    m_lineFreeAt = std::max(m_lineFreeAt, m_scheduler.time()) + codeTime();
    // The link works: a failure after this is news again.
    Failures::endRun(this);
    if (m_pressing) {
        m_ownCodeSent = true;
        return;
    }
    m_following = false;
    m_mode.reset();
}

// Bytes that waited in the output (held while the board started, or on a slow line) went to the
// driver just now: the line carries them from now on.
void FixtureFollower::onBytesWritten(qint64 bytes)
{
    const auto byteTime = codeTime() / kCommandCodeLength;
    m_lineFreeAt = std::max<std::chrono::microseconds>(
        m_lineFreeAt, m_scheduler.time() + byteTime * static_cast<long long>(bytes));
    sendWhatTheLineTakes();
}

// A port opened or closed: the board is not known (Can), nor is its mode. A port that opens
// starts the following again, once "Activar" has set up the port when it is what opened it.
void FixtureFollower::onConnectionChanged(bool open)
{
    m_mode.reset();
    m_lineFreeAt = m_scheduler.time();
    Failures::endRun(this);
    if (!open)
        return;
    m_following = true;
    wakeAfter(1ms);
}

void FixtureFollower::wakeAfter(std::chrono::microseconds wait)
{
    if (m_wake != 0)
        return;
    // Timers count whole milliseconds: rounded up, at least one.
    const auto interval = std::max(
        std::chrono::ceil<std::chrono::milliseconds>(wait), std::chrono::milliseconds(1));
    m_wake = m_scheduler.start(interval, [this] {
        stopWake();
        sendWhatTheLineTakes();
    });
    // The codes wait for the fixture's next change or the output instead: said, as a timer's is.
    if (m_wake == 0)
        report({QStringLiteral("Not enough timers available"), QString()});
}

void FixtureFollower::report(const Failures::Failure &failure)
{
    if (Failures::terminated())
        return;
    m_scheduler.afterTick([follower = QPointer<FixtureFollower>(this), failure] {
        if (follower)
            Failures::reportRetrying(follower.data(), failure);
    });
}

void FixtureFollower::stopWake()
{
    if (m_wake != 0)
        m_scheduler.stop(m_wake);
    m_wake = 0;
}
