#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// How long a stretch of work held the calling thread waiting: the wall time it took, less the
// time the thread stood ready while other processes had the processors (the kernel's run delay,
// /proc/thread-self/schedstat), counted only when the thread went to sleep in it (a voluntary
// context switch, /proc/thread-self/status), as a write that waits on a line does. A stretch that
// only ran, or that the machine held up (preempted, or the virtual machine's own processor not
// running), counts as no wait: on a loaded machine such time says nothing about the program.
// Where the kernel keeps no such counts the wall time stands.
class BusyClock
{
public:
    using Duration = std::chrono::microseconds;

    // Runs the work; returns how long it held the thread waiting (zero when it never slept) and
    // keeps the longest.
    template<class Work> Duration measure(Work &&work)
    {
        const auto began = std::chrono::steady_clock::now();
        const long long delayed = runDelayNs();
        const long slept = voluntarySwitches();
        work();
        const auto wall = std::chrono::steady_clock::now() - began;
        if (voluntarySwitches() == slept && slept >= 0)
            return Duration {0};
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

    // -1 where the kernel does not say.
    static long voluntarySwitches()
    {
        std::FILE *status = std::fopen("/proc/thread-self/status", "r");
        if (!status)
            return -1;
        static const char key[] = "voluntary_ctxt_switches:";
        char line[256];
        long switches = -1;
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, key, sizeof key - 1) == 0)
                switches = std::atol(line + sizeof key - 1);
        }
        std::fclose(status);
        return switches;
    }

    Duration m_longest {0};
};
