#pragma once

// Speeds outside the termios table go through the kernel's arbitrary-rate interface (termios2),
// kept in a file of its own because its headers clash with <termios.h>. Each returns 0 or the
// errno of the failed call.
namespace serial {

int setArbitraryBaudRate(int fd, int rate);
int readBaudRate(int fd, int *rate);

} // namespace serial
