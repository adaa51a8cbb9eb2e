#include "jack_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>

#include <unistd.h>

JackServer::JackServer()
    : m_name(QStringLiteral("latasrgb-test-%1-%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(quintptr(this), 0, 16))
{
    qputenv("JACK_NO_START_SERVER", "1");
}

JackServer::~JackServer()
{
    stop();
}

QString JackServer::start()
{
    const QString jackd = QStandardPaths::findExecutable(QStringLiteral("jackd"));
    const QString jackWait = QStandardPaths::findExecutable(QStringLiteral("jack_wait"));
    if (jackd.isEmpty() || jackWait.isEmpty())
        return QStringLiteral("jackd or jack_wait not found (scripts/setup.sh installs jackd2)");
    if (!m_home.isValid())
        return QStringLiteral("no temporary folder");

    // The server's own files stay in a folder of the test's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
    environment.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
    m_jackd.setProcessEnvironment(environment);
    // Its output (an xrun line whenever the machine is busy) goes to a log of its own.
    m_jackd.setStandardOutputFile(QProcess::nullDevice());
    m_jackd.setStandardErrorFile(m_home.filePath(QStringLiteral("jackd.log")));
    // A test that crashes takes its server with it.
    m_jackd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });

    // JACK servers on one machine share a registry in /dev/shm: one that starts or stops at the
    // same moment as this one (another test's) can keep it from coming up. Then it starts again.
    QString failure;
    for (int attempt = 0; attempt < 3; ++attempt) {
        failure = startOnce(jackd, jackWait, environment);
        if (failure.isEmpty()) {
            qputenv("JACK_DEFAULT_SERVER", m_name.toLocal8Bit());
            return {};
        }
    }
    return failure;
}

QString JackServer::startOnce(
    const QString &jackd, const QString &jackWait, const QProcessEnvironment &environment)
{
    m_jackd.start(jackd,
        {QStringLiteral("-r"), QStringLiteral("-S"), QStringLiteral("-n"), m_name,
            QStringLiteral("-d"), QStringLiteral("dummy"), QStringLiteral("-r"),
            QString::number(kSampleRate), QStringLiteral("-p"), QString::number(kPeriodFrames)});
    if (!m_jackd.waitForStarted(10000))
        return QStringLiteral("jackd did not start: ") + m_jackd.errorString();

    QProcess wait;
    wait.setProcessEnvironment(environment);
    wait.start(jackWait,
        {QStringLiteral("-w"), QStringLiteral("-s"), m_name, QStringLiteral("-t"),
            QStringLiteral("60")});
    if (!wait.waitForFinished(70000) || wait.exitCode() != 0
        || m_jackd.state() != QProcess::Running) {
        stop();
        QFile log(m_home.filePath(QStringLiteral("jackd.log")));
        log.open(QIODevice::ReadOnly);
        return QStringLiteral("jackd did not come up: ") + QString::fromLocal8Bit(log.readAll());
    }
    return {};
}

void JackServer::stop()
{
    if (m_jackd.state() == QProcess::NotRunning)
        return;
    m_jackd.terminate(); // SIGTERM to its process id
    if (!m_jackd.waitForFinished(20000)) {
        m_jackd.kill();
        m_jackd.waitForFinished(5000);
    }
}
