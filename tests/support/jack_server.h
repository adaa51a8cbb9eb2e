#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A JACK server of the test's own on the dummy driver (no sound card needed), under a name no
// other run uses, started and stopped by its process id. Its clients in this process find it
// through JACK_DEFAULT_SERVER, which start() sets; no client ever starts a server of its own.
class JackServer
{
public:
    // The period the benchmarks report.
    static constexpr int kPeriodFrames = 128;
    static constexpr int kSampleRate = 48000;

    JackServer();
    // Stops the server.
    ~JackServer();

    JackServer(const JackServer &) = delete;
    JackServer &operator=(const JackServer &) = delete;

    // Starts jackd and waits until it takes clients; returns why not, or an empty text.
    QString start();
    void stop();
    QString name() const { return m_name; }

private:
    QString startOnce(
        const QString &jackd, const QString &jackWait, const QProcessEnvironment &environment);

    QTemporaryDir m_home;
    QString m_name;
    QProcess m_jackd;
};
