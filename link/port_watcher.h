#pragma once

#include <QObject>
#include <QTimer>

// Tells that the system's list of serial ports may have changed: a board plugged in or pulled
// out, a virtual board started or ended. It watches only while it lives, so whoever shows the
// list keeps one only while the list is on screen; nothing is read or polled. Linux: the device
// folders (<dev>, <dev>/serial/by-id, /dev/pts) and the announced boards' folder, through
// inotify. Windows: the registry's list of ports, which the port drivers write
// (serial::PortListChanges). The changes of one plugging are told once, a tenth of a second after
// the first.
class PortWatcher : public QObject
{
    Q_OBJECT

public:
    explicit PortWatcher(QObject *parent = nullptr);

signals:
    // The list may be different now: read it again.
    void portsMayHaveChanged();

private:
    // A change seen: the first of a burst starts the wait, the others fall into it.
    void noteChange();

    QTimer m_settle;
};
