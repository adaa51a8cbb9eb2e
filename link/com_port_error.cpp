/*
 * Builds the port's error from a failed operation and the system's own code: the message is the
 * operation's base text plus that code, and the hint is the one for the cause found in this
 * system's code table, with the port's name put in.
 */
#include "com_port_error.h"

#include "com_error_texts.h"

namespace {

QString hintFor(serial::Operation operation, int osCode, const QString &portName)
{
    const ErrorCause cause = comErrorCause(kSystemErrorCodes, operation, osCode);
    // With no port name, the no-such-port hint would quote an empty name, so a fixed hint asks for
    // a port instead.
    if (cause == ErrorCause::NoSuchPort && portName.isEmpty())
        return QStringLiteral("No hay ningún puerto elegido: elija el de la placa con "
                              "«Seleccionar COM de Arduino».");
    // Not every hint names the port: arg() would warn about those.
    return QString::fromUtf8(comErrorHint(cause)).replace(QStringLiteral("%1"), portName);
}

} // namespace

ComPortError::ComPortError(serial::Operation operation, int osCode, const QString &portName)
    : Exception(baseText(operation) + QStringLiteral(" (win error code: %1)").arg(osCode),
        hintFor(operation, osCode, portName))
    , m_operation(operation)
    , m_osCode(osCode)
{ }

QString ComPortError::baseText(serial::Operation operation)
{
    return QString::fromLatin1(comErrorBaseText(operation));
}
