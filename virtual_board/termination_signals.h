#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

// Turns the given signals (SIGINT, SIGTERM) into a quit of the event loop, so that the program
// ends through its destructors, which undo what it set up. The handler only writes a byte to a
// socket pair, the one thing it may safely do; the loop reads it. One instance per process.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(
        std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    static void handle(int signalNumber);

    QSocketNotifier *m_notifier = nullptr;
};
