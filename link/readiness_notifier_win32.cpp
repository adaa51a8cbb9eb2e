/*
 * Watches a Win32 event handle through a Qt event notifier and passes its signals to the callback
 * while enabled. Any readiness kind other than Signalled leaves the notifier inert.
 */
#include "readiness_notifier.h"

#include "win32_api.h"

#include <QWinEventNotifier>

ReadinessNotifier::ReadinessNotifier(
    const serial::Readiness &readiness, std::function<void()> onReady, QObject *parent)
    : QObject(parent)
{
    if (readiness.kind != serial::Readiness::Signalled)
        return;
    auto *watch = new QWinEventNotifier(reinterpret_cast<HANDLE>(readiness.handle), this);
    watch->setEnabled(false);
    connect(watch, &QWinEventNotifier::activated, this, std::move(onReady));
    m_watch = watch;
}

void ReadinessNotifier::setEnabled(bool enabled)
{
    // Without a watch, or with no change of state, the call does nothing.
    if (!m_watch || enabled == m_enabled)
        return;
    m_enabled = enabled;
    static_cast<QWinEventNotifier *>(m_watch)->setEnabled(enabled);
}
