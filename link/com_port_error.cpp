#include "com_port_error.h"

#include "com_error_texts.h"

ComPortError::ComPortError(serial::Operation operation, int osCode)
    : Exception(baseText(operation) + QStringLiteral(" (win error code: %1)").arg(osCode))
    , m_operation(operation)
    , m_osCode(osCode)
{
}

QString ComPortError::baseText(serial::Operation operation)
{
    return QString::fromLatin1(comErrorBaseText(operation));
}
