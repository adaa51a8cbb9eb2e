#pragma once

#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

// Log lines for things that happen again and again (one unknown address sent many times a
// second): each key is written once. At most kMaxKeys keys are kept, so that a sender cannot
// make the set grow without bound; after that, one last line says that no more are written.
class OnceLog
{
public:
    using Write = std::function<void(const QString &line)>;

    static constexpr std::size_t kMaxKeys = 64;

    // lastLine: what is written once kMaxKeys keys have been.
    OnceLog(Write write, QString lastLine);
    void setWrite(Write write) { m_write = std::move(write); }

    // Writes the line when its key is new.
    void write(const QString &key, const QString &line);

private:
    Write m_write;
    QString m_lastLine;
    std::set<QString> m_keys;
    bool m_full = false;
};

// Presses lost in a flood, said at most once a second with their counts: the first loss starts
// a second, at whose end one line gives what was lost in it, by reason:
//   "OSC: 15,243 presses lost in the last second: too many at once (15,000 dropped by the
//   system, ...; 243 beyond the 256 presses waiting)"
// Lives on the thread whose event loop runs its timer.
class LossLog
{
public:
    static constexpr std::chrono::milliseconds kPeriod {1000};

    // input: what starts each line ("OSC").
    LossLog(QString input, OnceLog::Write write);
    void setWrite(OnceLog::Write write) { m_write = std::move(write); }

    // Counts presses lost for a reason, such as "beyond the 256 presses waiting".
    void add(std::uint64_t count, const QString &reason);

private:
    void writeLine();

    QString m_input;
    OnceLog::Write m_write;
    QTimer m_timer;
    // In the order each reason first came in this second.
    std::vector<std::pair<QString, std::uint64_t>> m_counts;
};

// A count as the lines give it, with a thousands separator: "15,243".
QString countText(std::uint64_t count);

// Writes a line, after the program's name, on standard error.
void writeToStandardError(const QString &line);
