#pragma once

#include "port_list.h"

#include <string>
#include <vector>

// What Windows' SetupAPI says of the devices of the Ports class, and the port list's entries made
// from the registry's names with it. Plain C++ on strings, built on every system, so that the
// step from SetupAPI's answer to the entries is tested anywhere; port_list_win32.cpp reads the
// answer.
namespace serial {

// One device of the Ports class, as SetupAPI gives it.
struct PortDevice
{
    std::string portName; // its "PortName" value: "COM3", "LPT1", or empty
    std::string friendlyName; // "Arduino Uno (COM3)"
    std::string maker; // the driver's maker ("wch.cn", "Microsoft")
    std::string hardwareId; // the first hardware id: "USB\VID_2341&PID_0043&REV_0001"
    std::string instanceId; // "USB\VID_2341&PID_0043\75833353035161A0C1"
};

// The registry's port names, in their order, each with what its device tells: the description
// Device Manager shows (the friendly name without its " (COMn)" suffix), led by the maker where
// known (from the USB vendor id, else the driver's maker unless it is a generic one); and for a
// USB serial device (a hardware id with a vendor and a product id) its instance id, which names
// the device itself under whatever COM number it has. A name that no device claims is listed
// bare: the registry stays the source of names, SetupAPI only adds to them.
std::vector<PortEntry> entriesOfPorts(
    const std::vector<std::string> &names, const std::vector<PortDevice> &devices);

} // namespace serial
