#include "once_log.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include <algorithm>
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

LossLog::LossLog(QString input, OnceLog::Write write)
    : m_input(std::move(input))
    , m_write(std::move(write))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kPeriod);
    m_timer.callOnTimeout([this] { writeLine(); });
}

void LossLog::add(std::uint64_t count, const QString &reason)
{
    if (count == 0)
        return;
    auto counted = std::find_if(
        m_counts.begin(), m_counts.end(), [&](const auto &entry) { return entry.first == reason; });
    if (counted == m_counts.end())
        m_counts.emplace_back(reason, count);
    else
        counted->second += count;
    if (!m_timer.isActive())
        m_timer.start();
}

void LossLog::writeLine()
{
    std::uint64_t total = 0;
    QStringList reasons;
    for (const auto &[reason, count] : std::exchange(m_counts, {})) {
        total += count;
        reasons.append(countText(count) + u' ' + reason);
    }
    m_write(QStringLiteral("%1: %2 %3 lost in the last second: too many at once (%4)")
                .arg(m_input, countText(total),
                    total == 1 ? QStringLiteral("press") : QStringLiteral("presses"),
                    reasons.join(QStringLiteral("; "))));
}

QString countText(std::uint64_t count)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(quint64(count));
}

void writeToStandardError(const QString &line)
{
    std::fprintf(
        stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(line));
    std::fflush(stderr);
}
