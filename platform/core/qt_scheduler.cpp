#include "qt_scheduler.h"

#include <QTimerEvent>

int QtScheduler::start(std::chrono::milliseconds interval, Tick tick)
{
    // startTimer() answers 0 when the thread has no event dispatcher or no timer id is left.
    const int id = startTimer(interval, Qt::PreciseTimer);
    if (id != 0)
        m_ticks.emplace(id, std::move(tick));
    return id;
}

void QtScheduler::stop(int id)
{
    if (m_ticks.erase(id) != 0)
        killTimer(id);
}

void QtScheduler::afterTick(Task task)
{
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

std::chrono::microseconds QtScheduler::time() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void QtScheduler::timerEvent(QTimerEvent *event)
{
    const auto found = m_ticks.find(event->timerId());
    if (found == m_ticks.end())
        return;
    // The tick may stop its own timer, which erases the entry: run a copy.
    const Tick tick = found->second;
    tick();
}

Scheduler &Scheduler::qt()
{
    // One for the GUI thread, whose event loop delivers every tick.
    static QtScheduler scheduler;
    return scheduler;
}
