#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// An OLA daemon (olad) of the test's own: its configuration in a folder of the test's, every
// plugin off (no Art-Net or sACN port opened on the network, no device probed), no web server,
// clients on a port of its own on 127.0.0.1, so that tests can run side by side. Started and
// stopped by its process id. olad refuses to run as root: as root it runs as the user "olad"
// that Debian's package makes.
class OlaDaemon
{
public:
    OlaDaemon();
    // Stops the daemon.
    ~OlaDaemon();

    OlaDaemon(const OlaDaemon &) = delete;
    OlaDaemon &operator=(const OlaDaemon &) = delete;

    // A port for clients that was free a moment ago, kept for every start().
    quint16 port() const { return m_port; }
    // Starts olad and waits until it takes clients; returns why not, or an empty text.
    QString start();
    // SIGTERM, and a wait for its end.
    void stop();
    // SIGKILL: olad gone at once, as when it crashes.
    void kill();

private:
    QTemporaryDir m_config;
    QProcess m_olad;
    quint16 m_port = 0;
};

// The port of a TCP socket that was free a moment ago on 127.0.0.1.
quint16 freeTcpPort();
