#pragma once

#include <QString>

#include <functional>

// The default error box and the one guard that every event passes through on its way to a
// handler. Only one error box is open at a time: a failure while it is open (a timer keeps
// ticking under the box's own loop) is counted and summarised in the open box instead of
// stacking a second box over it.
namespace ErrorBox {

// The box's text: the message, with a full stop added when the message is not empty and its
// last character sorts after ".".
QString textFor(const QString &message);

// Shows the message modally (error icon, one OK, the application title as caption) and
// returns when the box is closed; returns at once when a box is already open.
void show(const QString &message);

// Runs an event's handler; whatever it raises is shown here and goes no further.
void guard(const std::function<void()> &handler) noexcept;

// Failures that arrived while the open box was shown (0 when no box is open).
int suppressedWhileOpen();

} // namespace ErrorBox
