#include "port_list.h"

#include "serial_device.h"

#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace serial {

namespace {

bool exists(const std::string &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string readFirstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A tty is a serial port when a device stands behind it. Serial-core drivers (8250 among them)
// keep a slot for every legacy UART address whether or not a chip is there; an empty slot
// reports its type as 0.
bool isSerialPort(const std::string &ttyDir)
{
    return exists(ttyDir + "/device") && readFirstLine(ttyDir + "/type") != "0";
}

} // namespace

std::vector<std::string> listPortsIn(const std::string &ttyClassDir, const std::string &devDir)
{
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(ttyClassDir.c_str()), ::closedir);
    if (!dir)
        throw SerialError(Operation::ListPorts, errno);
    std::vector<std::string> ports;
    while (const dirent *entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (isSerialPort(ttyClassDir + "/" + name))
            ports.push_back(devDir + "/" + name);
    }
    return ports;
}

std::vector<std::string> listPorts()
{
    return listPortsIn("/sys/class/tty", "/dev");
}

} // namespace serial
