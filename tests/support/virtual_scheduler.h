#pragma once

#include "scheduler.h"

#include <cstdint>
#include <map>
#include <vector>

// A virtual clock for timelines: nothing ticks until the clock is advanced, and then every due
// tick runs in time order at its exact millisecond, followed at once by the work it handed to
// afterTick(). It keeps Qt's rules: a tick that is still running is not delivered again, and a
// timer whose tick came late is next due one interval after it ran. Advancing from inside a tick
// or from inside work after a tick (say, under a modal box) is allowed.
class VirtualScheduler final : public Scheduler
{
public:
    int start(std::chrono::milliseconds interval, Tick tick) override;
    void stop(int id) override;
    // Outside a tick the task runs at once.
    void afterTick(Task task) override;
    std::chrono::microseconds time() const override { return m_now; }

    std::chrono::milliseconds now() const { return m_now; }
    void advanceTo(std::chrono::milliseconds target);
    void advanceBy(std::chrono::milliseconds step) { advanceTo(m_now + step); }

    int activeTimers() const { return static_cast<int>(m_timers.size()); }
    // Makes start() fail, as when the system has no timer left to give.
    void setExhausted(bool exhausted) { m_exhausted = exhausted; }

private:
    struct Timer
    {
        std::chrono::milliseconds interval;
        std::chrono::milliseconds due;
        std::uint64_t order; // Qt runs timers due at the same time in the order they were set
        Tick tick;
        bool running = false;
    };

    std::map<int, Timer>::iterator nextDue(std::chrono::milliseconds target);

    std::map<int, Timer> m_timers;
    std::vector<Task> m_afterTick;
    int m_ticking = 0;
    std::chrono::milliseconds m_now {0};
    int m_nextId = 1;
    std::uint64_t m_nextOrder = 0;
    bool m_exhausted = false;
};
