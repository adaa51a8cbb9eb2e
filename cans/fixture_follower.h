#pragma once

#include "failures.h"
#include "fixture_codes.h"

#include <QObject>

#include <chrono>
#include <optional>

class Can;
class Scheduler;

// Keeps a can's board on its fixture, as a lighting console drives it: the fixture's newest
// values become the board's levels (or its mode's code), one code at a time, each the first of
// the fewest codes from what the can knows of its board (Can::boardLevels(), fixture::plan()) at
// the moment it goes. Only the newest values count: newer ones replace the target, and the next
// code is planned toward them from wherever the codes sent so far have left the board.
//
// The codes go through the can's own actions (a preset, a step, a sequence's code, as a click
// presses them), so the can's level texts and colour follow, and so does the window that shows
// them. The board follows while the can has a board, an open port and its buttons unlocked, and
// not while "Activar"'s tick is still to come; the port opening and that tick start it again. A
// code that anyone else sends the can (a click, the remote control, the PC sequence) wins until
// the fixture's next change. A code that fails ends the following until that change too; its
// failure is reported as a retrying source's (Failures::reportRetrying, which the error box
// shows) once the running event has returned: one box per run of failures, which the next code
// to go through ends.
//
// Pacing: a code goes only while nothing waits in the port's output and the line has at most one
// code booked ahead (each code sent to the can, whoever sent it, books the time it takes at the
// port's speed), plus a millisecond for the timers; otherwise it waits for the line (a timer on
// the scheduler) or for the output (ComPort::bytesWritten; bytes that waited there, held while
// the board started or stalled, book their time from when they went). So what waits for the line
// stays within about two codes of it (7 ms at 9600 baud), however fast the fixture changes, and a
// fade follows with the least lag the line allows.
class FixtureFollower : public QObject
{
    Q_OBJECT

public:
    // The timers' slack: a timer may tick up to this much late, so a code may go this much
    // before the line is down to one code booked.
    static constexpr std::chrono::microseconds kTimerSlack {1000};

    // Follows the can, which must outlive it; the scheduler's clock and timers pace the codes.
    FixtureFollower(Can &can, Scheduler &scheduler, QObject *parent = nullptr);
    ~FixtureFollower() override;

    Can &can() const { return m_can; }
    // The fixture's values changed: they are the board's target from now on.
    void follow(const fixture::Values &values);

    // The fixture's newest values; none before the first.
    const std::optional<fixture::Values> &target() const { return m_target; }
    // The board is being brought to the target (or is there): nobody else has sent it a code and
    // no code has failed since the fixture's last change.
    bool isFollowing() const { return m_following; }

    // The time one code takes on the can's line at its port's settings.
    std::chrono::microseconds codeTime() const;
    // The can's board can follow: it has a board, an open port and its buttons unlocked, and
    // "Activar"'s tick is not still to come.
    bool drivesTheBoard() const;

private:
    bool lineHasRoom() const;
    void sendWhatTheLineTakes();
    void onCodeSent();
    void onBytesWritten(qint64 bytes);
    void onConnectionChanged(bool open);
    void wakeAfter(std::chrono::microseconds wait);
    void stopWake();
    // Boxed as a retrying source's failure once the running event has returned.
    void report(const Failures::Failure &failure);

    Can &m_can;
    Scheduler &m_scheduler;
    std::optional<fixture::Values> m_target;
    // The fixture's mode range the board was last brought to; none when not known.
    std::optional<fixture::Mode> m_mode;
    bool m_following = false;
    // While one of its own codes is being pressed.
    bool m_pressing = false;
    bool m_ownCodeSent = false;
    // While codes are being sent: an error box's loop under a failure must not start it again.
    bool m_sending = false;
    // Plan the next code as if the board's levels were not known (a step the can did not send).
    bool m_anchor = false;
    // When the codes booked on the line will have left it, on the scheduler's clock.
    std::chrono::microseconds m_lineFreeAt {0};
    int m_wake = 0;
};
