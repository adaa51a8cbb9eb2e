#include "serial_device.h"

namespace serial {

SerialError::SerialError(Operation operation, int osCode)
    : std::runtime_error("serial port operation failed")
    , m_operation(operation)
    , m_osCode(osCode)
{ }

} // namespace serial
