#include "failures.h"

#include "exception.h"

namespace Failures {

namespace {

// Made on first use, so that a reporter set while other files' statics are made is kept.
Reporter &reporter()
{
    static Reporter installed;
    return installed;
}

// Global because the program ends once, whichever window asked.
bool s_terminated = false;

} // namespace

std::optional<Failure> failureOf(const std::function<void()> &handler) noexcept
{
    try {
        handler();
    } catch (const Exceptions &e) {
        Failure failure {e.message(), e.hint()};
        for (const Exception &other : e.others())
            failure.others.push_back({other.message(), other.hint()});
        return failure;
    } catch (const Exception &e) {
        return Failure {e.message(), e.hint()};
    } catch (const std::exception &e) {
        return Failure {QString::fromLocal8Bit(e.what()), QString()};
    } catch (...) {
        return Failure {};
    }
    return std::nullopt;
}

void setReporter(Reporter installed)
{
    reporter() = std::move(installed);
}

void reportRetrying(const void *source, const Failure &failure)
{
    if (reporter().reportRetrying)
        reporter().reportRetrying(source, failure);
}

void endRun(const void *source)
{
    if (reporter().endRun)
        reporter().endRun(source);
}

void setTerminated(bool terminated)
{
    s_terminated = terminated;
}

bool terminated()
{
    return s_terminated;
}

} // namespace Failures
