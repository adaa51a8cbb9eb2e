#pragma once

#include "serial_device.h"

#include <QObject>

#include <functional>

// Calls back on the GUI thread's event loop when a device is ready: a socket notifier on the
// descriptor, for writing or for reading (POSIX), or an event notifier on the event of the
// operation in flight (Win32). Starts disabled; a device without readiness (kind None) never
// calls back.
class ReadinessNotifier : public QObject
{
public:
    ReadinessNotifier(const serial::Readiness &readiness, std::function<void()> onReady,
        QObject *parent = nullptr);

    void setEnabled(bool enabled);

private:
    QObject *m_watch = nullptr;
    bool m_enabled = false;
};
