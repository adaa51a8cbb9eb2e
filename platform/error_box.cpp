#include "error_box.h"

#include "application.h"
#include "exception.h"
#include "notices.h"

#include <QMessageBox>
#include <QPointer>

#include <map>

namespace ErrorBox {

namespace {

QPointer<QMessageBox> s_openBox;
QString s_shownMessage;
int s_suppressed = 0;
// Retrying sources whose run has been reported, with the failure reported.
std::map<const void *, QString> s_reportedRuns;

void summariseIn(QMessageBox &box, const QString &latest)
{
    if (latest == s_shownMessage) {
        box.setInformativeText(
            QStringLiteral("El error se repitió %1 veces más mientras este aviso estaba abierto.")
                .arg(s_suppressed));
    } else {
        box.setInformativeText(
            QStringLiteral("Hubo %1 errores más mientras este aviso estaba abierto; el último: %2")
                .arg(s_suppressed)
                .arg(textFor(latest)));
    }
}

} // namespace

QString textFor(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void show(const QString &message)
{
    if (s_openBox) {
        ++s_suppressed;
        summariseIn(*s_openBox, message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, Application::title(), textFor(message));
    Notices::setUpOkButton(box);
    s_openBox = &box;
    s_shownMessage = message;
    s_suppressed = 0;
    box.exec();
    s_openBox = nullptr;
    s_suppressed = 0;
}

std::optional<QString> failureOf(const std::function<void()> &handler) noexcept
{
    try {
        handler();
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QString();
    }
    return std::nullopt;
}

void guard(const std::function<void()> &handler) noexcept
{
    if (const std::optional<QString> failure = failureOf(handler))
        show(*failure);
}

void reportRetrying(const void *source, const QString &message)
{
    const auto reported = s_reportedRuns.find(source);
    const bool repeat = reported != s_reportedRuns.end() && reported->second == message;
    if (repeat && !s_openBox)
        return; // the user has seen this run's box already
    s_reportedRuns[source] = message;
    show(message);
}

void endRun(const void *source)
{
    s_reportedRuns.erase(source);
}

void endAllRuns()
{
    s_reportedRuns.clear();
}

int suppressedWhileOpen()
{
    return s_openBox ? s_suppressed : 0;
}

} // namespace ErrorBox
