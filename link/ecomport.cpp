#include "ecomport.h"

EComPort::EComPort(serial::Operation operation, int osCode)
    : Exception(baseText(operation) + QStringLiteral(" (win error code: %1)").arg(osCode))
    , m_operation(operation)
    , m_osCode(osCode)
{
}

QString EComPort::baseText(serial::Operation operation)
{
    using serial::Operation;
    switch (operation) {
    case Operation::Open: return QStringLiteral("Unable to open com port");
    case Operation::SetupQueues: return QStringLiteral("SetupComm function failed");
    case Operation::SetLineSettings: return QStringLiteral("SetCommState function failed");
    case Operation::SetTimeouts: return QStringLiteral("SetCommTimeouts failed");
    case Operation::Write: return QStringLiteral("WriteFile function failed");
    case Operation::Purge: return QStringLiteral("PurgeComm function failed");
    case Operation::ListPorts: return QStringLiteral("Registry error");
    }
    return QString();
}
