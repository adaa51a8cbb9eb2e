#include "timer.h"

#include "exception.h"
#include "failures.h"

Timer::Timer(Scheduler &scheduler, std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_interval(interval)
{ }

Timer::~Timer()
{
    setEnabled(false);
    Failures::endRun(this);
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == isEnabled())
        return;
    if (!enabled) {
        m_scheduler.stop(m_id);
        m_id = 0;
        return;
    }
    const int id = m_scheduler.start(m_interval, [this] { tick(); });
    if (id == 0)
        throw Exception(QStringLiteral("Not enough timers available"));
    m_id = id;
}

void Timer::tick()
{
    // Once the program has been told to end, no further tick reaches a handler.
    if (Failures::terminated())
        return;
    if (!m_onTimer)
        return;
    const std::optional<Failures::Failure> failure = Failures::failureOf(m_onTimer);
    if (!failure) {
        Failures::endRun(this);
        return;
    }
    m_scheduler.afterTick([alive = std::weak_ptr<const Timer *>(m_alive), failure = *failure] {
        if (const auto timer = alive.lock())
            Failures::reportRetrying(*timer, failure);
    });
}
