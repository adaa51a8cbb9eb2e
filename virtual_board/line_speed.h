#pragma once

// The speed in baud that the program set on its end of the pseudo-terminal, read on the board's
// end: any rate, also one outside the termios table. 0 when it cannot be read.
int readLineSpeed(int masterFd);
