#pragma once

#include "serial_device.h"

// The base text of the port's error message for each failed operation (plain C++, no Qt); the
// message is this text followed by " (win error code: N)".
inline const char *comErrorBaseText(serial::Operation operation)
{
    using serial::Operation;
    switch (operation) {
    case Operation::Open:
        return "Unable to open com port";
    case Operation::SetupQueues:
        return "SetupComm function failed";
    case Operation::SetLineSettings:
        return "SetCommState function failed";
    case Operation::SetTimeouts:
        return "SetCommTimeouts failed";
    case Operation::Write:
        return "WriteFile function failed";
    case Operation::Purge:
        return "PurgeComm function failed";
    case Operation::ListPorts:
        return "Registry error";
    }
    return "";
}
