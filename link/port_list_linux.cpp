#include "port_list.h"

#include "announced_ports.h"
#include "serial_device.h"
#include "serial_device_posix.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace serial {

namespace {

constexpr const char *kStableNamesDir = "/serial/by-id";

bool exists(const std::string &path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0;
}

std::string readFirstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    const auto end = line.find_last_not_of(" \t\r");
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

std::string baseName(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parentOf(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// The target of a symbolic link as written in it ("../../ttyACM0"), empty for anything else.
std::string linkTarget(const std::string &path)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

std::string resolved(const std::string &path)
{
    std::unique_ptr<char, void (*)(void *)> full(::realpath(path.c_str(), nullptr), std::free);
    return full ? std::string(full.get()) : std::string();
}

// The names in a folder; *error (when given) gets the OS code when it cannot be read.
std::vector<std::string> entriesOf(const std::string &folder, int *error = nullptr)
{
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.c_str()), ::closedir);
    if (error)
        *error = dir ? 0 : errno;
    std::vector<std::string> names;
    while (dir) {
        const dirent *entry = ::readdir(dir.get());
        if (!entry)
            break;
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

// A tty is a serial port when a device stands behind it. Serial-core drivers (8250 among them)
// keep a slot for every legacy UART address whether or not a chip is there; an empty slot
// reports its type as 0.
bool isSerialPort(const std::string &ttyDir)
{
    return exists(ttyDir + "/device") && readFirstLine(ttyDir + "/type") != "0";
}

// udev's stable names by kernel name: <dev>/serial/by-id/usb-Maker_Board_123-if00 is a link to
// ../../ttyACM0. The first in name order wins, so the choice does not depend on readdir.
std::map<std::string, std::string> stableNames(const std::string &devDir)
{
    const std::string folder = devDir + kStableNamesDir;
    std::map<std::string, std::string> names;
    for (const std::string &name : entriesOf(folder)) {
        const std::string kernelName = baseName(linkTarget(folder + "/" + name));
        const std::string path = folder + "/" + name;
        // A link counts when it leads to that tty's node: the name is the tty's, nothing else's.
        if (kernelName.empty() || resolved(path).empty()
            || resolved(path) != resolved(devDir + "/" + kernelName)) {
            continue;
        }
        auto [known, added] = names.emplace(kernelName, path);
        if (!added && path < known->second)
            known->second = path;
    }
    return names;
}

// The kernel's name of the tty a port name reaches: the target of a stable name, else the last
// part of its device path.
std::string kernelNameOf(const std::string &path, const SystemPaths &paths)
{
    const std::string stableFolder = paths.dev + kStableNamesDir + "/";
    if (path.compare(0, stableFolder.size(), stableFolder) == 0)
        return baseName(linkTarget(path));
    return baseName(path);
}

// The device behind a tty and the ones above it within sysfs, nearest first, as far up as a USB
// device may be: a CDC-ACM board's tty sits on the board's interface, one level below the USB
// device; a USB-serial adapter's one level further down.
std::vector<std::string> devicesAbove(const std::string &ttyDir, const std::string &sysfsRoot)
{
    const std::string root = resolved(sysfsRoot);
    std::vector<std::string> dirs;
    std::string dir = resolved(ttyDir + "/device");
    for (int level = 0; level < 4 && dir.size() > root.size(); ++level, dir = parentOf(dir))
        dirs.push_back(dir);
    return dirs;
}

bool isOnUsb(const std::string &ttyDir, const std::string &sysfsRoot)
{
    for (const std::string &dir : devicesAbove(ttyDir, sysfsRoot)) {
        if (exists(dir + "/idVendor") && exists(dir + "/idProduct"))
            return true;
    }
    return false;
}

// The maker and the product that the USB device above a tty carries.
std::string usbDescription(const std::string &ttyDir, const std::string &sysfsRoot)
{
    for (const std::string &dir : devicesAbove(ttyDir, sysfsRoot)) {
        const std::string maker = readFirstLine(dir + "/manufacturer");
        const std::string product = readFirstLine(dir + "/product");
        if (maker.empty() && product.empty())
            continue;
        if (maker.empty() || product.compare(0, maker.size(), maker) == 0)
            return product;
        return product.empty() ? maker : maker + " " + product;
    }
    return std::string();
}

// The description of a port by its device path (a stable name or a kernel name).
std::string describe(const std::string &path, const SystemPaths &paths)
{
    const std::string kernelName = kernelNameOf(path, paths);
    if (kernelName.empty())
        return std::string();
    const std::string ttyDir = paths.sysfs + "/class/tty/" + kernelName;
    std::string description = usbDescription(ttyDir, paths.sysfs);
    if (description.empty())
        description = baseName(linkTarget(ttyDir + "/device/driver"));
    const std::string kernelPath = paths.dev + "/" + kernelName;
    if (description.empty() || kernelPath == path)
        return description;
    return description + " (" + kernelPath + ")";
}

} // namespace

std::vector<PortEntry> listPortsIn(const SystemPaths &paths)
{
    const std::string classDir = paths.sysfs + "/class/tty";
    int error = 0;
    const std::vector<std::string> ttys = entriesOf(classDir, &error);
    if (error)
        throw SerialError(Operation::ListPorts, error);
    const std::map<std::string, std::string> stable = stableNames(paths.dev);
    std::vector<PortEntry> ports;
    for (const std::string &name : ttys) {
        const std::string ttyDir = classDir + "/" + name;
        if (!isSerialPort(ttyDir))
            continue;
        const auto stableName = stable.find(name);
        PortEntry port {stableName != stable.end() ? stableName->second : paths.dev + "/" + name};
        port.description = describe(port.name, paths);
        // Only a stable name finds the board again after a replug.
        if (stableName != stable.end() && isOnUsb(ttyDir, paths.sysfs))
            port.usbDevice = port.name;
        ports.push_back(std::move(port));
    }
    return ports;
}

std::vector<PortEntry> listPorts()
{
    return listPortsIn(systemPaths());
}

bool isUsbSerialPort(const std::string &portName)
{
    const SystemPaths &paths = systemPaths();
    const std::string path = posixDevicePath(portName);
    const std::string classDir = paths.sysfs + "/class/tty/";
    std::string kernelName = kernelNameOf(path, paths);
    // A link of another name (a udev rule's /dev/arduino) leads to the kernel's node.
    if (kernelName.empty() || !exists(classDir + kernelName))
        kernelName = baseName(resolved(path));
    return !kernelName.empty() && exists(classDir + kernelName)
        && isOnUsb(classDir + kernelName, paths.sysfs);
}

std::string describePort(const std::string &portName)
{
    if (std::string board = describeAnnouncedPort(portName); !board.empty())
        return board;
    return describe(posixDevicePath(portName), systemPaths());
}

} // namespace serial
