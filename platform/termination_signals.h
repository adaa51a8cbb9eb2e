#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a desktop logout, Ctrl+C in a terminal, its window closed) turned
// into a call on the GUI thread, so that the program ends through its normal path and its port
// is closed as "Salir" closes it. The signal handler only writes a byte to a pipe; a socket
// notifier reads it in the message loop and runs the reaction there. While an instance lives it
// owns the signals; its destruction gives them back their earlier handlers. One instance at a
// time: one made while another lives owns nothing and never reacts. Does nothing on systems
// without POSIX signals.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void()> onSignal, QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    void readSignals();

    std::function<void()> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
