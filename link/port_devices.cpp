#include "port_devices.h"

#include <algorithm>
#include <cctype>

namespace serial {

namespace {

bool sameText(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x))
            == std::toupper(static_cast<unsigned char>(y));
    });
}

bool containsText(const std::string &text, const std::string &part)
{
    return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x))
            == std::toupper(static_cast<unsigned char>(y));
    }) != text.end();
}

// The four hex digits after "VID_" or "PID_" in a hardware id ("USB\VID_2341&PID_0043&REV_0001",
// "FTDIBUS\COMPORT&VID_0403&PID_6001"), in capitals; empty when there are none.
std::string idAfter(const std::string &hardwareId, const std::string &key)
{
    std::string upper = hardwareId;
    std::transform(upper.begin(), upper.end(), upper.begin(),
        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const auto at = upper.find(key);
    if (at == std::string::npos || upper.size() < at + key.size() + 4)
        return {};
    const std::string id = upper.substr(at + key.size(), 4);
    const bool hex
        = std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
    return hex ? id : std::string();
}

// Makers by USB vendor id, for the chips and boards an LED controller is built on. Windows' own
// driver for CDC boards names neither the board nor its maker ("USB Serial Device", "Microsoft").
std::string makerOfVendor(const std::string &vendorId)
{
    static const std::pair<const char *, const char *> makers[] = {
        {"2341", "Arduino"},
        {"2A03", "Arduino"},
        {"1A86", "WCH"},
        {"0403", "FTDI"},
        {"10C4", "Silicon Labs"},
    };
    for (const auto &[id, maker] : makers) {
        if (vendorId == id)
            return maker;
    }
    return {};
}

// Makers that name the driver's provider rather than the device's.
bool isGenericMaker(const std::string &maker)
{
    return maker.empty() || maker.front() == '(' || sameText(maker, "Microsoft");
}

// "Arduino Uno (COM3)" without " (COM3)".
std::string withoutPortSuffix(const std::string &friendlyName, const std::string &portName)
{
    const std::string suffix = " (" + portName + ")";
    if (friendlyName.size() > suffix.size()
        && sameText(friendlyName.substr(friendlyName.size() - suffix.size()), suffix)) {
        return friendlyName.substr(0, friendlyName.size() - suffix.size());
    }
    return friendlyName;
}

std::string descriptionOf(const PortDevice &device)
{
    const std::string product = withoutPortSuffix(device.friendlyName, device.portName);
    std::string maker = makerOfVendor(idAfter(device.hardwareId, "VID_"));
    if (maker.empty() && !isGenericMaker(device.maker))
        maker = device.maker;
    if (maker.empty() || containsText(product, maker))
        return product;
    return product.empty() ? maker : maker + " " + product;
}

bool isUsbSerialDevice(const PortDevice &device)
{
    return !idAfter(device.hardwareId, "VID_").empty()
        && !idAfter(device.hardwareId, "PID_").empty() && !device.instanceId.empty();
}

} // namespace

std::vector<PortEntry> entriesOfPorts(
    const std::vector<std::string> &names, const std::vector<PortDevice> &devices)
{
    std::vector<PortEntry> entries;
    for (const std::string &name : names) {
        PortEntry entry {name};
        const auto device = std::find_if(devices.begin(), devices.end(),
            [&](const PortDevice &device) { return sameText(device.portName, name); });
        if (device != devices.end()) {
            entry.description = descriptionOf(*device);
            if (isUsbSerialDevice(*device))
                entry.usbDevice = device->instanceId;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace serial
