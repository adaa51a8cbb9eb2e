#include "browser_opening.h"

#include <QProcess>

// xdg-open, as a process with no parent object: one that still runs (with the browser it started
// in the foreground) must not be killed when the opening or the window goes, so it deletes
// itself when it ends.
void BrowserOpening::start()
{
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels); // its reason reaches the user
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            answer(false);
            process->deleteLater();
        }
    });
    m_answerTime.start();
    process->start(QStringLiteral("xdg-open"), {m_file});
}
