#pragma once

#include "serial_device.h"

#include <span>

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
    case Operation::Read:
        return "ReadFile function failed";
    }
    return "";
}

// Whose error codes a failure carries: the tables of both systems are plain data, so that each
// can be checked on the other too.
enum class ErrorCodes { Posix, Win32 };
#ifdef _WIN32
inline constexpr ErrorCodes kSystemErrorCodes = ErrorCodes::Win32;
#else
inline constexpr ErrorCodes kSystemErrorCodes = ErrorCodes::Posix;
#endif

// What a failure says about its cause, where the cause is known.
enum class ErrorCause {
    Unknown,
    NoSuchPort,
    InUse,
    NoPermission,
    NotSerial,
    NotOpen,
    Unplugged,
    Stalled
};

inline ErrorCause comErrorCause(ErrorCodes codes, serial::Operation operation, int osCode)
{
    using serial::Operation;
    struct Entry
    {
        Operation operation;
        int osCode;
        ErrorCause cause;
    };
    // errno values of Linux.
    static constexpr Entry posix[] = {
        {Operation::Open, 2, ErrorCause::NoSuchPort}, // ENOENT
        {Operation::Open, 5, ErrorCause::NoSuchPort}, // EIO: a UART slot with no chip
        {Operation::Open, 6, ErrorCause::NoSuchPort}, // ENXIO
        {Operation::Open, 19, ErrorCause::NoSuchPort}, // ENODEV
        {Operation::Open, 11, ErrorCause::InUse}, // EWOULDBLOCK: another holds its lock
        {Operation::Open, 16, ErrorCause::InUse}, // EBUSY: another holds it exclusively
        {Operation::Open, 13, ErrorCause::NoPermission}, // EACCES
        {Operation::Open, 20, ErrorCause::NotSerial}, // ENOTDIR
        {Operation::Open, 21, ErrorCause::NotSerial}, // EISDIR
        {Operation::SetLineSettings, 25, ErrorCause::NotSerial}, // ENOTTY
        {Operation::Write, 9, ErrorCause::NotOpen}, // EBADF
        {Operation::Write, 5, ErrorCause::Unplugged}, // EIO
        {Operation::Write, 6, ErrorCause::Unplugged}, // ENXIO
        {Operation::Write, 19, ErrorCause::Unplugged}, // ENODEV
        {Operation::Write, 110, ErrorCause::Stalled}, // ETIMEDOUT
    };
    // Windows system error codes.
    static constexpr Entry win32[] = {
        {Operation::Open, 2, ErrorCause::NoSuchPort}, // ERROR_FILE_NOT_FOUND
        {Operation::Open, 3, ErrorCause::NoSuchPort}, // ERROR_PATH_NOT_FOUND
        {Operation::Open, 123, ErrorCause::NoSuchPort}, // ERROR_INVALID_NAME
        {Operation::Open, 5, ErrorCause::InUse}, // ERROR_ACCESS_DENIED: held by another program
        {Operation::Open, 32, ErrorCause::InUse}, // ERROR_SHARING_VIOLATION
        {Operation::SetupQueues, 1, ErrorCause::NotSerial}, // ERROR_INVALID_FUNCTION
        {Operation::SetupQueues, 50, ErrorCause::NotSerial}, // ERROR_NOT_SUPPORTED
        {Operation::SetLineSettings, 1, ErrorCause::NotSerial},
        {Operation::SetLineSettings, 50, ErrorCause::NotSerial},
        {Operation::Write, 6, ErrorCause::NotOpen}, // ERROR_INVALID_HANDLE
        // How writes to a removed device fail (see Win32Device::isGone()).
        {Operation::Write, 5, ErrorCause::Unplugged}, // ERROR_ACCESS_DENIED
        {Operation::Write, 21, ErrorCause::Unplugged}, // ERROR_NOT_READY
        {Operation::Write, 22, ErrorCause::Unplugged}, // ERROR_BAD_COMMAND
        {Operation::Write, 31, ErrorCause::Unplugged}, // ERROR_GEN_FAILURE
        {Operation::Write, 995, ErrorCause::Unplugged}, // ERROR_OPERATION_ABORTED
        {Operation::Write, 1167, ErrorCause::Unplugged}, // ERROR_DEVICE_NOT_CONNECTED
        {Operation::Write, 1617, ErrorCause::Unplugged}, // ERROR_DEVICE_REMOVED
        {Operation::Write, 1460, ErrorCause::Stalled}, // ERROR_TIMEOUT
    };
    for (const Entry &entry : codes == ErrorCodes::Posix ? std::span<const Entry>(posix)
                                                         : std::span<const Entry>(win32)) {
        if (entry.operation == operation && entry.osCode == osCode)
            return entry.cause;
    }
    return ErrorCause::Unknown;
}

// What the user can do, in Spanish, for the error box's second line; "%1" stands for the port's
// name. Empty for an unknown cause.
inline const char *comErrorHint(ErrorCause cause)
{
    switch (cause) {
    case ErrorCause::Unknown:
        return "";
    case ErrorCause::NoSuchPort:
        return "El puerto «%1» no existe. ¿Está conectada la placa? Elija su puerto con "
               "«Seleccionar COM de Arduino».";
    case ErrorCause::InUse:
        return "Otro programa está usando el puerto «%1» (quizá otra ventana de LatasRGB): "
               "ciérrelo y pulse «Activar» de nuevo.";
    case ErrorCause::NoPermission:
        return "Su usuario no tiene permiso para abrir el puerto serie: agréguelo al grupo dialout "
               "(sudo usermod -aG dialout $USER) y vuelva a iniciar sesión.";
    case ErrorCause::NotSerial:
        return "«%1» no es un puerto serie. Elija el puerto de la placa con «Seleccionar COM de "
               "Arduino».";
    case ErrorCause::NotOpen:
        return "El puerto no está abierto: pulse «Activar» primero.";
    case ErrorCause::Unplugged:
        return "La placa se desconectó. Vuelva a conectarla y elija su puerto con «Seleccionar "
               "COM de Arduino» y «OK».";
    case ErrorCause::Stalled:
        return "La placa no está recibiendo: compruebe que esté encendida y funcionando, y que el "
               "control de flujo del puerto sea «None».";
    }
    return "";
}
