#include "com_port_error.h"

#include "com_error_texts.h"

#include <cerrno>

namespace {

// Serial devices belong to the dialout group on Linux; a user outside it is refused with
// EACCES, the most common first failure after installing the program.
QString hintFor(serial::Operation operation, int osCode)
{
#ifndef _WIN32
    if (operation == serial::Operation::Open && osCode == EACCES) {
        return QStringLiteral("Su usuario no tiene permiso para abrir el puerto serie: agréguelo "
                              "al grupo dialout (sudo usermod -aG dialout $USER) y vuelva a "
                              "iniciar sesión.");
    }
#else
    Q_UNUSED(operation)
    Q_UNUSED(osCode)
#endif
    return {};
}

} // namespace

ComPortError::ComPortError(serial::Operation operation, int osCode)
    : Exception(baseText(operation) + QStringLiteral(" (win error code: %1)").arg(osCode),
        hintFor(operation, osCode))
    , m_operation(operation)
    , m_osCode(osCode)
{ }

QString ComPortError::baseText(serial::Operation operation)
{
    return QString::fromLatin1(comErrorBaseText(operation));
}
