#include "timer.h"

#include "application.h"
#include "error_box.h"
#include "exception.h"

Timer::Timer(Scheduler &scheduler, std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_interval(interval)
{ }

Timer::~Timer()
{
    setEnabled(false);
    ErrorBox::endRun(this);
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
    if (Application::terminated())
        return;
    if (!m_onTimer)
        return;
    const std::optional<ErrorBox::Failure> failure = ErrorBox::failureOf(m_onTimer);
    if (!failure) {
        ErrorBox::endRun(this);
        return;
    }
    m_scheduler.afterTick([alive = std::weak_ptr<const Timer *>(m_alive), failure = *failure] {
        if (const auto timer = alive.lock())
            ErrorBox::reportRetrying(*timer, failure);
    });
}
