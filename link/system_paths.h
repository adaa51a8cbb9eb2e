#pragma once

#include <string>

// Where a POSIX system shows its serial devices: the sysfs root that the port list reads, and the
// device folder that port names map to ("COM1" is <dev>/ttyS0; USB boards keep a stable name in
// <dev>/serial/by-id). The system's own places, unless a test points them at a tree of its own.
namespace serial {

struct SystemPaths
{
    std::string sysfs = "/sys";
    std::string dev = "/dev";
};

const SystemPaths &systemPaths();
// Set before any port is listed or opened; not for use from other threads.
void setSystemPaths(const SystemPaths &paths);

} // namespace serial
