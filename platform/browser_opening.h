#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// One opening of a file in the user's web browser through the system's opener: xdg-open, or on
// Windows the shell with the program registered for the file. It never waits on the calling
// thread (only the Windows shell's own call runs on it, as every program's does): the answer
// comes once, from the event loop, as finished().
//
// The opener's answer counts. The file is opened when the opener ends with success, or is still
// running after the answer time (xdg-open runs a browser that was not running yet in the
// foreground, so its answer takes as long as that browser stays open). It is not opened when
// there is no opener, it cannot start, or it ends with a failure (xdg-open's 3: "no method
// available"). On Windows the shell's answer counts, and so does the exit code of Wine's
// winebrowser, the one program there whose exit code says whether a browser took the file (a
// browser handing the file to its open window may end with any code). An opener still running
// when the opening or the program ends goes on running.
class BrowserOpening : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kAnswerTime {5000};

    explicit BrowserOpening(QString file, std::chrono::milliseconds answerTime = kAnswerTime,
        QObject *parent = nullptr);

    // Hands the file to the opener; finished() follows from the event loop. (The system's part:
    // browser_opening_<system>.cpp.)
    void start();

signals:
    void finished(bool opened);

private:
    void answer(bool opened);

    QString m_file;
    QTimer m_answerTime;
    bool m_answered = false;
};
