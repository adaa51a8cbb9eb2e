#pragma once

#include <QString>

#include <functional>
#include <set>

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

// Writes a line, after the program's name, on standard error.
void writeToStandardError(const QString &line);
