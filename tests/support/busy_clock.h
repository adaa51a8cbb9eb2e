#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>

// How long the calling thread was held by a stretch of work: the wall time it took less the time
// the thread stood ready while other processes had the processors (the kernel's run delay, from
// /proc/thread-self/schedstat). A thread that waits on a line is held; one that a loaded machine
// leaves waiting for a processor is not, so a bound on the GUI thread's busy time holds under
// load. Where the kernel keeps no such count the wall time stands.
class BusyClock
{
public:
    using Duration = std::chrono::microseconds;

    // Runs the work and keeps the longest time it held the thread; returns that time.
    template<class Work> Duration measure(Work &&work)
    {
        const auto began = std::chrono::steady_clock::now();
        const long long delayed = runDelayNs();
        work();
        const auto wall = std::chrono::steady_clock::now() - began;
        const auto held = std::chrono::duration_cast<Duration>(wall)
            - std::chrono::duration_cast<Duration>(
                std::chrono::nanoseconds(runDelayNs() - delayed));
        m_longest = std::max(m_longest, held);
        return held;
    }

    Duration longest() const { return m_longest; }
    long long longestMs() const { return m_longest.count() / 1000; }

private:
    static long long runDelayNs()
    {
        std::FILE *stats = std::fopen("/proc/thread-self/schedstat", "r");
        if (!stats)
            return 0;
        long long running = 0;
        long long delay = 0;
        const bool read = std::fscanf(stats, "%lld %lld", &running, &delay) == 2;
        std::fclose(stats);
        return read ? delay : 0;
    }

    Duration m_longest {0};
};
