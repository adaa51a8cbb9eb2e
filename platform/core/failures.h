#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// What a handler raised, and where the failures of a source that retries on its own (a timer
// whose tick failed and so stays armed) are reported. The toolkit's error box is that place in
// every program that links it (it sets itself as the reporter); with none set, reports go
// nowhere. On the GUI thread only.
namespace Failures {

// What a handler raised: the message (empty when it was no toolkit error or exception) and the
// hint for the box's second line; the others raised with it (Exceptions), counted under it.
struct Failure
{
    QString message;
    QString hint;
    std::vector<Failure> others = {};
};

// Runs a handler and returns what it raised, or nothing when it returned normally.
std::optional<Failure> failureOf(const std::function<void()> &handler) noexcept;

struct Reporter
{
    // A failure of a retrying source.
    std::function<void(const void *source, const Failure &failure)> reportRetrying;
    // The source's run of failures has ended: its next failure is news again.
    std::function<void(const void *source)> endRun;
};
void setReporter(Reporter reporter);

void reportRetrying(const void *source, const Failure &failure);
void endRun(const void *source);

// The program has been told to end: from then on no tick reaches a handler.
void setTerminated(bool terminated);
bool terminated();

} // namespace Failures
