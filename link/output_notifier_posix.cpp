#include "output_notifier.h"

#include <QSocketNotifier>

OutputNotifier::OutputNotifier(
    const serial::Readiness &readiness, std::function<void()> onReady, QObject *parent)
    : QObject(parent)
{
    if (readiness.kind != serial::Readiness::Writable)
        return;
    auto *watch
        = new QSocketNotifier(static_cast<qintptr>(readiness.handle), QSocketNotifier::Write, this);
    watch->setEnabled(false);
    connect(watch, &QSocketNotifier::activated, this, std::move(onReady));
    m_watch = watch;
}

void OutputNotifier::setEnabled(bool enabled)
{
    if (!m_watch || enabled == m_enabled)
        return;
    m_enabled = enabled;
    static_cast<QSocketNotifier *>(m_watch)->setEnabled(enabled);
}
