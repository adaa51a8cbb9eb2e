#pragma once

#include "port_settings.h"

#include <QByteArray>
#include <QString>

// The serial line between the PC and the virtual board. The board's UART runs at 9600 baud,
// 8 data bits, no parity, one stop bit, as on the real board; the PC sends in whatever format it
// set on its end of the pseudo-terminal. When the two differ, the board receives what its UART
// makes of the PC's bits: noise, as a real board would.

// A UART frame format and speed.
struct UartFormat
{
    int baudRate = 9600;
    int dataBits = 8;
    Parity parity = NoParity;
    int stopBits = 1; // 2 also stands for 1.5

    bool operator==(const UartFormat &) const = default;
};

inline constexpr UartFormat kBoardFormat {};

// The format the PC set on the pseudo-terminal, read on the master's side.
UartFormat readUartFormat(int masterFd);

// What the board's UART receives when the PC sends these bytes back to back in its format: the
// same bytes when the formats agree. The board finds each start bit on a falling edge of the
// line and samples every bit in its middle; a frame whose stop bit is low arrives as
// LedController::kBrokenByte, as the AVR layer passes on a framing error.
QByteArray receiveAtBoard(const QByteArray &sent, const UartFormat &pc);

// Why the board cannot read the PC, for its window; empty when it can. (A pseudo-terminal
// always carries 8 data bits without parity, so from LatasRGB only the speed can be wrong.)
QString formatNote(const UartFormat &pc);
