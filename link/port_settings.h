#pragma once

#include <chrono>
#include <cstddef>

// The serial port's settings, shared by the port component and its OS backends (plain C++, no
// Qt).

enum BaudRate {
    BaudCustom,
    Baud110,
    Baud300,
    Baud600,
    Baud1200,
    Baud2400,
    Baud4800,
    Baud9600,
    Baud14400,
    Baud19200,
    Baud38400,
    Baud56000,
    Baud57600,
    Baud115200,
    Baud128000,
    Baud256000
};
enum DataBits { Data5, Data6, Data7, Data8 };
enum StopBits { OneStop, OneAndHalfStop, TwoStop };
enum Parity { NoParity, OddParity, EvenParity, MarkParity, SpaceParity };
enum FlowControl { HardwareFlow, SoftwareFlow, NoFlow, CustomFlow };
enum DtrControl { DtrOff, DtrOn, DtrHandshake };
enum RtsControl { RtsOff, RtsOn, RtsHandshake, RtsToggle };

struct FlowSettings
{
    bool outCtsFlow = false;
    bool outDsrFlow = false;
    DtrControl dtrControl = DtrOff;
    RtsControl rtsControl = RtsOff;
    bool xonXoffOut = false;
    bool xonXoffIn = false;
    char xonChar = 17;
    char xoffChar = 19;

    bool operator==(const FlowSettings &) const = default;
};

struct LineSettings
{
    BaudRate baudRate = Baud9600;
    int customBaudRate = 9600;
    DataBits dataBits = Data8;
    StopBits stopBits = OneStop;
    Parity parity = NoParity;
    FlowSettings flow;

    bool operator==(const LineSettings &) const = default;
};

// Which of the four flow-control choices describes these settings: Hardware (RTS handshake and
// CTS output flow, no XON/XOFF), Software (XON/XOFF both ways, RTS off, no CTS flow), None (all
// four off), and Custom for every other combination.
FlowControl flowControlOf(const FlowSettings &flow);
// The settings after a choice: it sets RTS, CTS output flow and XON/XOFF both ways; Custom, DTR,
// DSR and the XON and XOFF characters are left as they are.
FlowSettings withFlowControl(FlowSettings flow, FlowControl choice);

// Speed in baud: the number in the member's name, or the custom rate for BaudCustom.
int baudRateValue(BaudRate rate, int customBaudRate);
int dataBitsValue(DataBits bits);

// Driver queues requested when the port opens, in bytes.
inline constexpr int kInputQueueSize = 1024;
inline constexpr int kOutputQueueSize = 1024;

// Write time-out: a constant part plus a part per byte, in milliseconds.
struct WriteTimeouts
{
    int totalMultiplierMs = 100;
    int totalConstantMs = 1000;

    // The time-out of a write of count bytes; the longest duration there is when it has none.
    std::chrono::milliseconds forBytes(std::size_t count) const;
};

// Bits a byte takes on the line: start bit, data bits, parity bit, stop bits (1.5 counted as 2).
int bitsPerByte(const LineSettings &settings);
