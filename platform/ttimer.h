#pragma once

#include "scheduler.h"

#include <chrono>
#include <functional>

// A timer component: an interval, an Enabled flag and a handler. Enabling an idle timer starts a
// full interval from that moment; enabling an enabled one changes nothing (it is not restarted);
// disabling cancels it at once. Each tick runs the handler through the error guard, so a handler
// that fails leaves its timer as it left it (still enabled, unless it got as far as disabling).
class TTimer
{
public:
    TTimer(Scheduler &scheduler, std::chrono::milliseconds interval);
    ~TTimer();

    TTimer(const TTimer &) = delete;
    TTimer &operator=(const TTimer &) = delete;

    bool Enabled() const { return m_id != 0; }
    // Raises "Not enough timers available" when no timer can be had; the timer stays disabled.
    void SetEnabled(bool enabled);
    std::chrono::milliseconds Interval() const { return m_interval; }
    void setOnTimer(std::function<void()> handler) { m_onTimer = std::move(handler); }

private:
    void tick();

    Scheduler &m_scheduler;
    std::chrono::milliseconds m_interval;
    std::function<void()> m_onTimer;
    int m_id = 0;
};
