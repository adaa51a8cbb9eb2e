#include "virtual_scheduler.h"

#include <iterator>

int VirtualScheduler::start(std::chrono::milliseconds interval, Tick tick)
{
    if (m_exhausted)
        return 0;
    const int id = m_nextId++;
    m_timers.emplace(id, Timer {interval, m_now + interval, m_nextOrder++, std::move(tick)});
    return id;
}

void VirtualScheduler::stop(int id)
{
    m_timers.erase(id);
}

void VirtualScheduler::afterTick(Task task)
{
    if (m_ticking == 0)
        task();
    else
        m_afterTick.push_back(std::move(task));
}

std::map<int, VirtualScheduler::Timer>::iterator VirtualScheduler::nextDue(
    std::chrono::milliseconds target)
{
    auto best = m_timers.end();
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        const Timer &t = it->second;
        if (t.running || t.due > target)
            continue;
        if (best == m_timers.end() || t.due < best->second.due
            || (t.due == best->second.due && t.order < best->second.order)) {
            best = it;
        }
    }
    return best;
}

void VirtualScheduler::advanceTo(std::chrono::milliseconds target)
{
    for (;;) {
        const auto it = nextDue(target);
        if (it == m_timers.end())
            break;
        const int id = it->first;
        Timer &timer = it->second;
        if (timer.due > m_now)
            m_now = timer.due;
        // Rescheduled before the tick runs, as Qt does; a late tick does not catch up.
        timer.due = m_now + timer.interval;
        timer.order = m_nextOrder++;
        timer.running = true;
        const Tick tick = timer.tick;
        const std::size_t queuedBefore = m_afterTick.size();
        ++m_ticking;
        tick();
        --m_ticking;
        const auto after = m_timers.find(id);
        if (after != m_timers.end()) {
            after->second.running = false;
            if (after->second.due < m_now)
                after->second.due = m_now;
        }
        // Only this tick's own work: an outer tick's runs once that tick has returned.
        std::vector<Task> work(std::make_move_iterator(m_afterTick.begin() + queuedBefore),
            std::make_move_iterator(m_afterTick.end()));
        m_afterTick.resize(queuedBefore);
        for (const Task &task : work)
            task();
    }
    if (target > m_now)
        m_now = target;
}
