#include "browser_opening.h"

#include <QProcess>
#include <QUrl>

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
    // As a file URL, which every opener and browser takes, percent-encoded as Qt hands URLs on.
    process->start(
        QStringLiteral("xdg-open"), {QString::fromLatin1(QUrl::fromLocalFile(m_file).toEncoded())});
}
