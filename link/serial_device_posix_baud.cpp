// The kernel's termios2 interface: any speed in baud, not only the termios table's.
#include "serial_device_posix_baud.h"

#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

namespace serial {

int setArbitraryBaudRate(int fd, int rate)
{
    struct termios2 tio
    {
    };
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(rate);
    tio.c_ospeed = static_cast<speed_t>(rate);
    if (::ioctl(fd, TCSETS2, &tio) != 0)
        return errno;
    return 0;
}

int readBaudRate(int fd, int *rate)
{
    struct termios2 tio
    {
    };
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
    *rate = static_cast<int>(tio.c_ospeed);
    return 0;
}

} // namespace serial
