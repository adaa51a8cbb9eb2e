/*
 * Watches a POSIX descriptor through a Qt socket notifier, in the one direction the readiness
 * names. While enabled, each activation is passed to the callback.
 */
#include "readiness_notifier.h"

#include <QSocketNotifier>

ReadinessNotifier::ReadinessNotifier(
    const serial::Readiness &readiness, std::function<void()> onReady, QObject *parent)
    : QObject(parent)
{
    // Signalled and None leave m_watch null, so setEnabled() then does nothing.
    if (readiness.kind != serial::Readiness::Writable
        && readiness.kind != serial::Readiness::Readable) {
        return;
    }
    const auto type = readiness.kind == serial::Readiness::Writable ? QSocketNotifier::Write
                                                                    : QSocketNotifier::Read;
    auto *watch = new QSocketNotifier(static_cast<qintptr>(readiness.handle), type, this);
    watch->setEnabled(false);
    connect(watch, &QSocketNotifier::activated, this, std::move(onReady));
    m_watch = watch;
}

void ReadinessNotifier::setEnabled(bool enabled)
{
    // The stored flag skips calls that would not change the notifier's state.
    if (!m_watch || enabled == m_enabled)
        return;
    m_enabled = enabled;
    static_cast<QSocketNotifier *>(m_watch)->setEnabled(enabled);
}
