#pragma once

#include <string>
#include <vector>

#ifndef _WIN32
#include "system_paths.h"
#endif

// The system's list of serial ports, as the names the port takes. On Linux: the serial devices
// that exist (sysfs), without the legacy UART slots that have no hardware behind them, each by
// its stable /dev/serial/by-id name when it has one (a USB board keeps that name when it is
// plugged in again, while its kernel name may change) and by its kernel device path otherwise;
// on Windows: the values under HARDWARE\DEVICEMAP\SERIALCOMM. Unsorted. Throws
// serial::SerialError (Operation::ListPorts) when the list cannot be read.
namespace serial {

std::vector<std::string> listPorts();

// What stands behind a port name, for people: on Linux the USB maker and product from sysfs
// ("Arduino (www.arduino.cc) Arduino Uno") or else the driver's name, followed by the kernel
// device path when the name is another one; for a virtual board's announced port, the board's
// title. Empty when nothing is known; never fails.
std::string describePort(const std::string &portName);

#ifndef _WIN32
// The Linux reading, from the sysfs and device folders given (tests give their own tree).
std::vector<std::string> listPortsIn(const SystemPaths &paths);
#endif

} // namespace serial
