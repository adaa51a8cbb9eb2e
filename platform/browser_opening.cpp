#include "browser_opening.h"

BrowserOpening::BrowserOpening(QString file, std::chrono::milliseconds answerTime, QObject *parent)
    : QObject(parent)
    , m_file(std::move(file))
{
    m_answerTime.setSingleShot(true);
    m_answerTime.setInterval(answerTime);
    // Still running then: the opener has a browser showing the file.
    connect(&m_answerTime, &QTimer::timeout, this, [this] { answer(true); });
}

void BrowserOpening::answer(bool opened)
{
    if (m_answered)
        return;
    m_answered = true;
    m_answerTime.stop();
    // Queued: an opener that fails to start answers within start().
    QMetaObject::invokeMethod(
        this, [this, opened] { emit finished(opened); }, Qt::QueuedConnection);
}
