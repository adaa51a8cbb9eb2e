#include "error_box.h"

#include "application_title.h"
#include "exception.h"
#include "notices.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include <algorithm>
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
// The runs of them that were found in the background.
std::map<const void *, QString> s_backgroundRuns;

bool inBackgroundRun(const QString &message)
{
    return std::any_of(s_backgroundRuns.begin(), s_backgroundRuns.end(),
        [&](const auto &run) { return run.second == message; });
}

// A text too long for the screen, shortened in the middle for display; the message itself, as a
// string, stays whole. The box wraps its text at words, at about half the screen's width: a word
// wider than that is shortened to it, and the whole to a third of the screen's height of such
// lines, half filled to allow for the wrapping, which leaves room for the hint and the button.
QString fitToScreen(const QString &text, const QFont &font)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return text;
    const QRect area = screen->availableGeometry();
    const QFontMetrics metrics(font);
    const int lineWidth = std::max(200, area.width() / 2);
    const int lines = std::max(3, area.height() / 3 / std::max(1, metrics.lineSpacing()));
    const int room = lineWidth * lines / 2;
    QString fitted;
    qsizetype wordStart = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at < text.size() && !text.at(at).isSpace())
            continue;
        const QString word = text.mid(wordStart, at - wordStart);
        fitted += metrics.horizontalAdvance(word) > lineWidth
            ? metrics.elidedText(word, Qt::ElideMiddle, lineWidth)
            : word;
        if (at < text.size())
            fitted += text.at(at);
        wordStart = at + 1;
    }
    if (metrics.horizontalAdvance(fitted) <= room)
        return fitted;
    return metrics.elidedText(fitted, Qt::ElideMiddle, room);
}

void summariseIn(QMessageBox &box, const QString &latest)
{
    const bool one = s_suppressed == 1;
    const QString summary = latest == s_shownMessage
        ? QStringLiteral("El error se repitió %1 %2 más mientras este aviso estaba abierto.")
              .arg(s_suppressed)
              .arg(one ? QStringLiteral("vez") : QStringLiteral("veces"))
        : QStringLiteral("Hubo %1 %2 más mientras este aviso estaba abierto; el último: %3")
              .arg(s_suppressed)
              .arg(one ? QStringLiteral("error") : QStringLiteral("errores"))
              .arg(fitToScreen(textFor(latest), box.font()));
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
    show(Failure {message, hint});
}

void show(const Failure &failure)
{
    if (s_openBox) {
        ++s_suppressed;
        summariseIn(*s_openBox, failure.message);
        for (const Failure &other : failure.others) {
            ++s_suppressed;
            summariseIn(*s_openBox, other.message);
        }
        return;
    }
    QMessageBox box(QMessageBox::Critical, Application::title(), QString());
    box.setText(fitToScreen(textFor(failure.message), box.font()));
    Notices::setUpOkButton(box);
    if (!failure.hint.isEmpty())
        box.setInformativeText(failure.hint);
    s_openBox = &box;
    s_shownMessage = failure.message;
    s_shownHint = failure.hint;
    s_suppressed = 0;
    for (const Failure &other : failure.others) {
        ++s_suppressed;
        summariseIn(box, other.message);
    }
    box.exec();
    s_openBox = nullptr;
    s_suppressed = 0;
}

void guard(const std::function<void()> &handler) noexcept
{
    if (const std::optional<Failure> failure = failureOf(handler))
        show(*failure);
}

void reportRetrying(const void *source, const Failure &failure)
{
    const auto reported = s_reportedRuns.find(source);
    const bool repeat = (reported != s_reportedRuns.end() && reported->second == failure.message)
        || inBackgroundRun(failure.message);
    if (repeat && !s_openBox)
        return; // the user has seen this run's box already
    s_reportedRuns[source] = failure.message;
    show(failure);
}

void reportBackground(const void *source, const Failure &failure)
{
    if (s_backgroundRuns.count(source) && s_backgroundRuns[source] != failure.message)
        s_backgroundRuns.erase(source); // another failure: a run of its own
    ErrorBox::reportRetrying(source, failure);
    s_backgroundRuns[source] = failure.message;
}

void endRun(const void *source)
{
    s_reportedRuns.erase(source);
    s_backgroundRuns.erase(source);
}

// The core's retrying sources (its timers) report to the box.
const bool s_reportsToTheBox = [] {
    Failures::setReporter({&reportRetrying, &endRun});
    return true;
}();

void endAllRuns()
{
    s_reportedRuns.clear();
    s_backgroundRuns.clear();
}

} // namespace ErrorBox
