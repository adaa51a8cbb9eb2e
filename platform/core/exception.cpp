#include "exception.h"

Exception::Exception(QString message, QString hint)
    : m_message(std::move(message))
    , m_hint(std::move(hint))
    , m_what(m_message.toUtf8())
{ }

Exceptions::Exceptions(const Exception &first, std::vector<Exception> others)
    : Exception(first)
    , m_others(std::move(others))
{ }
