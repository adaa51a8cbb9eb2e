#include "once_log.h"

#include <QCoreApplication>

#include <cstdio>

OnceLog::OnceLog(Write write, QString lastLine)
    : m_write(std::move(write))
    , m_lastLine(std::move(lastLine))
{ }

void OnceLog::write(const QString &key, const QString &line)
{
    if (m_full || m_keys.contains(key))
        return;
    if (m_keys.size() == kMaxKeys) {
        m_full = true;
        m_write(m_lastLine);
        return;
    }
    m_keys.insert(key);
    m_write(line);
}

void writeToStandardError(const QString &line)
{
    std::fprintf(
        stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(line));
    std::fflush(stderr);
}
