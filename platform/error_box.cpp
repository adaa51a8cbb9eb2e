#include "error_box.h"

#include "application.h"
#include "exception.h"
#include "notices.h"

#include <QMessageBox>
#include <QPointer>

#include <map>

namespace ErrorBox {

namespace {

// Global because the program has one error box at a time, whichever event failed.
QPointer<QMessageBox> s_openBox;
QString s_shownMessage;
QString s_shownHint;
int s_suppressed = 0;
// Retrying sources whose run has been reported, with the failure reported.
std::map<const void *, QString> s_reportedRuns;

void summariseIn(QMessageBox &box, const QString &latest)
{
    const QString summary = latest == s_shownMessage
        ? QStringLiteral("El error se repitió %1 veces más mientras este aviso estaba abierto.")
              .arg(s_suppressed)
        : QStringLiteral("Hubo %1 errores más mientras este aviso estaba abierto; el último: %2")
              .arg(s_suppressed)
              .arg(textFor(latest));
    // The hint still holds: the count comes after it.
    box.setInformativeText(
        s_shownHint.isEmpty() ? summary : s_shownHint + QLatin1Char('\n') + summary);
}

} // namespace

QString textFor(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void show(const QString &message, const QString &hint)
{
    if (s_openBox) {
        ++s_suppressed;
        summariseIn(*s_openBox, message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, Application::title(), textFor(message));
    Notices::setUpOkButton(box);
    if (!hint.isEmpty())
        box.setInformativeText(hint);
    s_openBox = &box;
    s_shownMessage = message;
    s_shownHint = hint;
    s_suppressed = 0;
    box.exec();
    s_openBox = nullptr;
    s_suppressed = 0;
}

std::optional<Failure> failureOf(const std::function<void()> &handler) noexcept
{
    try {
        handler();
    } catch (const Exception &e) {
        return Failure {e.message(), e.hint()};
    } catch (const std::exception &e) {
        return Failure {QString::fromLocal8Bit(e.what()), QString()};
    } catch (...) {
        return Failure {};
    }
    return std::nullopt;
}

void guard(const std::function<void()> &handler) noexcept
{
    if (const std::optional<Failure> failure = failureOf(handler))
        show(failure->message, failure->hint);
}

void reportRetrying(const void *source, const Failure &failure)
{
    const auto reported = s_reportedRuns.find(source);
    const bool repeat = reported != s_reportedRuns.end() && reported->second == failure.message;
    if (repeat && !s_openBox)
        return; // the user has seen this run's box already
    s_reportedRuns[source] = failure.message;
    show(failure.message, failure.hint);
}

void endRun(const void *source)
{
    s_reportedRuns.erase(source);
}

void endAllRuns()
{
    s_reportedRuns.clear();
}

} // namespace ErrorBox
