#pragma once

#include "failures.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The default error box and the one guard that every event passes through on its way to a
// handler. Only one error box is open at a time: a failure while it is open (timers keep ticking
// under the box's own loop) is counted and summarised in the open box instead of stacking a
// second box over it.
//
// A source that retries on its own (a timer whose tick failed and so stays armed) reports each
// failure with reportRetrying() (the core's Failures::reportRetrying() reaches it too): the first
// failure of a run is boxed, repeats while a box is open are counted in it, and once the user has
// closed the box the same failure of the same source is not boxed again until its run ends. So a
// board that stays away costs the user one box, and whatever they click between two retries works.
namespace ErrorBox {

// The box's text: the message, with a full stop added when the message is not empty and its
// last character sorts after ".".
QString textFor(const QString &message);

// Shows the message modally (error icon, one OK, the application title as caption), with the
// hint, when there is one, as the box's second line; a text too long for the screen is
// shortened in the middle for display, so that the box and its button stay on screen; returns when
// the box is closed; returns at once when a box is already open.
void show(const QString &message, const QString &hint = {});

using Failures::Failure;

// Shows the failure as show() does, with the others counted in the box as failures while it is
// open are.
void show(const Failure &failure);

using Failures::failureOf;

// Runs an event's handler; whatever it raises is shown here and goes no further.
void guard(const std::function<void()> &handler) noexcept;

// A failure of a retrying source; see above.
void reportRetrying(const void *source, const Failure &failure);
// A failure found in the background, outside any event's handler (a serial line that has taken
// nothing for a second), reported as a retrying source's is. While its run lasts, a retrying
// source that fails with the same message (a timer whose send the stalled line refuses) belongs
// to that run: it is counted in the open box and never boxed on its own, so one stall costs the
// user one box.
void reportBackground(const void *source, const Failure &failure);
// Ends the source's run of failures: its next failure is boxed again.
void endRun(const void *source);
// Ends every run, when the link has changed (a send went through, the port was opened or
// closed, a new activation).
void endAllRuns();

} // namespace ErrorBox
