#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM and SIGINT (a desktop logout, Ctrl+C in a terminal) turned into a call on the GUI
// thread. The signal handler only writes a byte to a pipe; a socket notifier reads it in the
// message loop and runs the reaction there, so the program ends through its normal path. While an
// instance lives it owns both signals; its destruction gives them back their earlier handlers.
// One instance at a time: one made while another lives owns nothing and never reacts. Does
// nothing on systems without POSIX signals.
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
