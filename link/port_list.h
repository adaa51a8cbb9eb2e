#pragma once

#include <string>
#include <vector>

// The system's list of serial ports, as the names the port takes. On Linux: the serial devices
// that exist (sysfs), as device paths, without the legacy UART slots that have no hardware behind
// them; on Windows: the values under HARDWARE\DEVICEMAP\SERIALCOMM. Unsorted. Throws
// serial::SerialError (Operation::ListPorts) when the list cannot be read.
namespace serial {

std::vector<std::string> listPorts();

#ifndef _WIN32
// The Linux reading, from a sysfs tty class folder (tests give their own tree).
std::vector<std::string> listPortsIn(const std::string &ttyClassDir, const std::string &devDir);
#endif

} // namespace serial
