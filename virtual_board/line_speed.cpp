// The kernel's termios2 interface, in a file of its own because its headers clash with
// <termios.h>.
#include "line_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

int readLineSpeed(int masterFd)
{
    struct termios2 line
    {
    };
    if (::ioctl(masterFd, TCGETS2, &line) != 0)
        return 0;
    return static_cast<int>(line.c_ospeed);
}
