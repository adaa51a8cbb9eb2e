#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <vector>

// The toolkit's error class. A handler raises it (or a subclass) to leave at the failing step;
// the guard around every event shows its message in the default error box.
class Exception : public std::exception
{
public:
    explicit Exception(QString message, QString hint = {});

    const QString &message() const noexcept { return m_message; }
    // What the user can do about it, shown as the error box's second line; usually empty.
    const QString &hint() const noexcept { return m_hint; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_hint;
    QByteArray m_what;
};

// Several failures of one event, one for each can it acted on: shown as one box, the first
// failure with the others counted under it.
class Exceptions : public Exception
{
public:
    // The first failure and the others (at least one).
    Exceptions(const Exception &first, std::vector<Exception> others);

    const std::vector<Exception> &others() const noexcept { return m_others; }

private:
    std::vector<Exception> m_others;
};
