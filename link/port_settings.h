#pragma once

// The serial port's settings, shared by the port component and its OS backends (plain C++, no
// Qt). The enumerations keep their declared order: the port dialog lists them in it.

enum TBaudRate {
    brCustom, br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400,
    br56000, br57600, br115200, br128000, br256000
};
enum TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum TFlowControl { fcHardware, fcSoftware, fcNone, fcCustom };
enum TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };
enum TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };

struct TComFlowControl
{
    bool OutCTSFlow = false;
    bool OutDSRFlow = false;
    TDTRFlowControl ControlDTR = dtrDisable;
    TRTSFlowControl ControlRTS = rtsDisable;
    bool XonXoffOut = false;
    bool XonXoffIn = false;
    char XonChar = 17;
    char XoffChar = 19;

    bool operator==(const TComFlowControl &) const = default;
};

struct LineSettings
{
    TBaudRate baudRate = br9600;
    int customBaudRate = 9600;
    TDataBits dataBits = dbEight;
    TStopBits stopBits = sbOneStopBit;
    TParityBits parity = prNone;
    TComFlowControl flow;

    bool operator==(const LineSettings &) const = default;
};

// Speed in baud: the number in the member's name, or the custom rate for brCustom.
int baudRateValue(TBaudRate rate, int customBaudRate);
int dataBitsValue(TDataBits bits);

// Driver queues requested when the port opens, in bytes.
inline constexpr int kInputQueueSize = 1024;
inline constexpr int kOutputQueueSize = 1024;

// Write time-out: a constant part plus a part per byte, in milliseconds.
struct WriteTimeouts
{
    int totalMultiplierMs = 100;
    int totalConstantMs = 1000;

    int forBytes(int count) const { return totalConstantMs + totalMultiplierMs * count; }
};
