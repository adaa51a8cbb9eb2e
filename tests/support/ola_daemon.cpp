#include "ola_daemon.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace {

// The plugins of OLA 0.10, each turned off in its own file.
constexpr const char *kPlugins[] = {"artnet", "dummy", "e131", "espnet", "ftdidmx", "gpio",
    "karate", "kinet", "milinst", "opendmx", "openpixelcontrol", "osc", "pathport", "renard",
    "sandnet", "shownet", "spi", "stageprofi", "uartdmx", "usbdmx", "usbpro", "usbserial"};

} // namespace

quint16 freeTcpPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

OlaDaemon::OlaDaemon()
    : m_port(freeTcpPort())
{ }

OlaDaemon::~OlaDaemon()
{
    stop();
}

QString OlaDaemon::start()
{
    const QString olad = QStandardPaths::findExecutable(QStringLiteral("olad"));
    if (olad.isEmpty())
        return QStringLiteral("olad not found (scripts/setup.sh installs ola)");
    if (!m_config.isValid())
        return QStringLiteral("no temporary folder");
    for (const char *plugin : kPlugins) {
        QFile file(m_config.filePath(QStringLiteral("ola-%1.conf").arg(plugin)));
        if (!file.open(QIODevice::WriteOnly) || file.write("enabled = false\n") < 0)
            return QStringLiteral("cannot write ") + file.fileName();
    }

    const QStringList arguments = {QStringLiteral("--config-dir"), m_config.path(),
        QStringLiteral("--rpc-port"), QString::number(m_port), QStringLiteral("--no-http"),
        QStringLiteral("--no-register-with-dns-sd"), QStringLiteral("--log-level"),
        QStringLiteral("2")};
    m_olad.setStandardOutputFile(QProcess::nullDevice());
    m_olad.setStandardErrorFile(m_config.filePath(QStringLiteral("olad.log")), QIODevice::Append);
    if (::geteuid() == 0) {
        const passwd *user = ::getpwnam("olad");
        if (!user)
            return QStringLiteral("no user \"olad\" (Debian's ola package makes it)");
        // olad writes its settings back into the folder.
        const QByteArray folder = QFile::encodeName(m_config.path());
        if (::chown(folder.constData(), user->pw_uid, user->pw_gid) != 0)
            return QStringLiteral("cannot give the folder to olad");
        for (const char *plugin : kPlugins) {
            const QByteArray file
                = QFile::encodeName(m_config.filePath(QStringLiteral("ola-%1.conf").arg(plugin)));
            if (::chown(file.constData(), user->pw_uid, user->pw_gid) != 0)
                return QStringLiteral("cannot give its files to olad");
        }
        // A test that crashes takes its olad with it.
        m_olad.start(QStringLiteral("setpriv"),
            QStringList {QStringLiteral("--reuid=olad"), QStringLiteral("--regid=nogroup"),
                QStringLiteral("--clear-groups"), QStringLiteral("--pdeathsig=TERM"),
                QStringLiteral("env"), QStringLiteral("HOME=") + m_config.path(), olad}
                + arguments);
    } else {
        m_olad.start(olad, arguments);
    }
    if (!m_olad.waitForStarted(10000))
        return QStringLiteral("olad did not start: ") + m_olad.errorString();

    // Up once it takes a client.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && m_olad.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(1000))
            return {};
        QThread::msleep(20);
    }
    stop();
    QFile log(m_config.filePath(QStringLiteral("olad.log")));
    log.open(QIODevice::ReadOnly);
    return QStringLiteral("olad did not come up: ") + QString::fromLocal8Bit(log.readAll());
}

void OlaDaemon::stop()
{
    if (m_olad.state() == QProcess::NotRunning)
        return;
    m_olad.terminate(); // SIGTERM to its process id
    if (!m_olad.waitForFinished(20000))
        kill();
}

void OlaDaemon::kill()
{
    if (m_olad.state() == QProcess::NotRunning)
        return;
    m_olad.kill(); // SIGKILL to its process id
    m_olad.waitForFinished(20000);
}
