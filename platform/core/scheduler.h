#pragma once

#include <chrono>
#include <functional>

// Where timers get their ticks: Qt's precise timers in the program, a virtual clock in tests.
// A started timer ticks once per interval until it is stopped; a tick whose handler is still
// running is not delivered again meanwhile. Work that must not hold a tick up (an error box,
// which runs a loop of its own) is handed to afterTick() and runs once the tick has returned,
// so the timer is free to tick again while it runs. Its clock (time()) is the one its timers keep,
// for work paced by the time that has passed rather than by ticks.
class Scheduler
{
public:
    using Tick = std::function<void()>;
    using Task = std::function<void()>;

    virtual ~Scheduler() = default;

    // Starts a periodic timer. Returns its id, or 0 when the system can give no timer.
    virtual int start(std::chrono::milliseconds interval, Tick tick) = 0;
    // Stops it at once: no tick of it follows.
    virtual void stop(int id) = 0;
    // Runs the task on the GUI thread once the running tick has returned.
    virtual void afterTick(Task task) = 0;
    // A steady time from an arbitrary start: the system's steady clock, or the virtual clock.
    virtual std::chrono::microseconds time() const = 0;

    // The program's scheduler, on Qt's precise timers of the GUI thread.
    static Scheduler &qt();
};
