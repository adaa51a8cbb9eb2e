#pragma once

#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include "system_paths.h"
#endif

namespace serial {

// One port of the system's list: the name the port takes, what stands behind it for people, and,
// for a USB serial device, what names that device itself across replugs and reboots.
struct PortEntry
{
    PortEntry() = default;
    // Not explicit: a port known only by its name is an entry ({"COM3"}).
    PortEntry(std::string portName, std::string portDescription = {}, std::string usbId = {})
        : name(std::move(portName))
        , description(std::move(portDescription))
        , usbDevice(std::move(usbId))
    { }

    std::string name;
    // Linux: the USB maker and product from sysfs ("Arduino (www.arduino.cc) Arduino Uno") or
    // else the driver's name, followed by the kernel device path when the name is another one;
    // for a virtual board's announced port, the board's title; Windows: the device's description
    // as Device Manager shows it. Empty when nothing is known.
    std::string description;
    // Linux: its /dev/serial/by-id name (the entry's name); Windows: its device instance id
    // ("USB\VID_2341&PID_0043\75833353035161A0C1"). Empty for any port that is not a USB serial
    // device, and on Linux for one that udev gave no stable name.
    std::string usbDevice;
    // Whether the board behind the port is known to restart each time the port opens: a virtual
    // board that says so where it announces its port. (A USB serial device may restart too, as an
    // Uno does, or not, as a board with native USB; the list cannot tell.)
    bool restartsOnOpen = false;

    bool isUsb() const { return !usbDevice.empty(); }
    bool operator==(const PortEntry &) const = default;
};

// The system's list of serial ports. On Linux: the serial devices that exist (sysfs), without the
// legacy UART slots that have no hardware behind them, each by its stable /dev/serial/by-id name
// when it has one (a USB board keeps that name when it is plugged in again, while its kernel
// name may change) and by its kernel device path otherwise; on Windows: the values under
// HARDWARE\DEVICEMAP\SERIALCOMM, described by SetupAPI where it knows the device. Unsorted.
// Throws serial::SerialError (Operation::ListPorts) when the list cannot be read.
std::vector<PortEntry> listPorts();

#ifdef _WIN32
// Tells of changes to the registry's list of ports, where a port's driver writes its COM name when
// the port starts and takes it away when it stops: an event that Windows sets at the next change
// under HARDWARE\DEVICEMAP (SERIALCOMM included, also while it does not exist yet) once watch()
// has asked for it. Never fails: where the registry refuses, the event is never set.
class PortListChanges
{
public:
    PortListChanges();
    ~PortListChanges();

    PortListChanges(const PortListChanges &) = delete;
    PortListChanges &operator=(const PortListChanges &) = delete;

    // The event (a HANDLE), reset as a wait on it ends.
    void *event() const { return m_event; }
    // Asks for the next change to set the event; false when the registry refuses.
    bool watch();

private:
    void *m_key = nullptr; // HKEY
    void *m_event = nullptr;
};
#else
// What stands behind a port name, for people, as a listed port's description says it, also for
// the other names of a port ("COM1", a kernel name) and for a virtual board's announced port.
// Never fails.
std::string describePort(const std::string &portName);

// The Linux reading, from the sysfs and device folders given (tests give their own tree).
std::vector<PortEntry> listPortsIn(const SystemPaths &paths);

// Whether a port name, in any of its forms ("COM1", a kernel name, a stable name or another
// link), reaches a USB serial device: a board's own USB or an adapter on USB, as sysfs places its
// tty. Such a board may restart when its port opens (an Uno does). Never fails.
bool isUsbSerialPort(const std::string &portName);
#endif

} // namespace serial
