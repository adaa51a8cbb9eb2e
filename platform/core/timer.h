#pragma once

#include "scheduler.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

// A timer component: an interval, an Enabled flag and a handler. Enabling an idle timer starts a
// full interval from that moment; enabling an enabled one changes nothing (it is not restarted);
// disabling cancels it at once. A handler that fails leaves its timer as it left it (still
// enabled, unless it got as far as disabling), so the timer retries: its failure is reported as
// a retrying source's (Failures::reportRetrying, which the error box shows) once the tick has
// returned, and the timer goes
// on ticking while the box is open. A tick that goes through ends the timer's run of failures.
// A component of its window as the controls are: a child object, found by its name.
class Timer : public QObject
{
    Q_OBJECT

public:
    Timer(Scheduler &scheduler, std::chrono::milliseconds interval, QObject *parent = nullptr);
    ~Timer() override;

    bool isEnabled() const { return m_id != 0; }
    // Raises "Not enough timers available" when no timer can be had; the timer stays disabled.
    void setEnabled(bool enabled);
    std::chrono::milliseconds interval() const { return m_interval; }
    void setOnTick(std::function<void()> handler) { m_onTimer = std::move(handler); }

private:
    void tick();

    Scheduler &m_scheduler;
    std::chrono::milliseconds m_interval;
    std::function<void()> m_onTimer;
    int m_id = 0;
    // Lets a report queued after a tick find out whether its timer is still there.
    std::shared_ptr<const Timer *> m_alive = std::make_shared<const Timer *>(this);
};
