#pragma once

#include <chrono>
#include <functional>

// Where timers get their ticks: Qt's precise timers in the program, a virtual clock in tests.
// A started timer ticks once per interval until it is stopped; a tick whose handler is still
// running is not delivered again meanwhile (a modal box inside a tick does not make it recurse).
class Scheduler
{
public:
    using Tick = std::function<void()>;

    virtual ~Scheduler() = default;

    // Starts a periodic timer. Returns its id, or 0 when the system can give no timer.
    virtual int start(std::chrono::milliseconds interval, Tick tick) = 0;
    // Stops it at once: no tick of it follows.
    virtual void stop(int id) = 0;

    // The program's scheduler, on Qt's precise timers of the GUI thread.
    static Scheduler &qt();
};
