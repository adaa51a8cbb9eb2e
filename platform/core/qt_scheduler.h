#pragma once

#include "scheduler.h"

#include <QObject>

#include <unordered_map>

// Timers of the GUI thread's event loop, one Qt::PreciseTimer each. Qt itself holds back a timer
// whose event is still being handled, so a tick never runs inside its own earlier tick; work
// after a tick is a queued call, which runs in an event of its own.
class QtScheduler final : public QObject, public Scheduler
{
public:
    int start(std::chrono::milliseconds interval, Tick tick) override;
    void stop(int id) override;
    void afterTick(Task task) override;
    std::chrono::microseconds time() const override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    std::unordered_map<int, Tick> m_ticks;
};
