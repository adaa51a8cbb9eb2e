/*
 * Turns the port's settings into numbers: speeds and data bits as counts, the bits one byte takes
 * on the line, and a write's time-out for a given byte count. It also matches a group of flow
 * flags to a flow-control choice, or sets the flags for a choice. For the three named choices the
 * two flow functions agree: flowControlOf(withFlowControl(f, c)) gives back c.
 */
#include "port_settings.h"

#include <limits>

int baudRateValue(BaudRate rate, int customBaudRate)
{
    switch (rate) {
    case BaudCustom:
        return customBaudRate;
    case Baud110:
        return 110;
    case Baud300:
        return 300;
    case Baud600:
        return 600;
    case Baud1200:
        return 1200;
    case Baud2400:
        return 2400;
    case Baud4800:
        return 4800;
    case Baud9600:
        return 9600;
    case Baud14400:
        return 14400;
    case Baud19200:
        return 19200;
    case Baud38400:
        return 38400;
    case Baud56000:
        return 56000;
    case Baud57600:
        return 57600;
    case Baud115200:
        return 115200;
    case Baud128000:
        return 128000;
    case Baud256000:
        return 256000;
    }
    // A value outside the listed members falls back to the custom rate.
    return customBaudRate;
}

int dataBitsValue(DataBits bits)
{
    // Relies on the enum's order starting at Data5 = 0: Data8 is 3, so 5 + 3 = 8.
    return 5 + static_cast<int>(bits);
}

std::chrono::milliseconds WriteTimeouts::forBytes(std::size_t count) const
{
    using Rep = std::chrono::milliseconds::rep;
    constexpr Rep longest = std::numeric_limits<Rep>::max();
    // A zero or negative setting counts as no wait for that part.
    const Rep perByte = totalMultiplierMs > 0 ? totalMultiplierMs : 0;
    const Rep constant = totalConstantMs > 0 ? totalConstantMs : 0;
    // Counted in 64 bits and held at the longest: a huge write must not wrap round to no wait.
    if (perByte > 0 && count > static_cast<std::size_t>((longest - constant) / perByte))
        return std::chrono::milliseconds(longest);
    // The check above keeps perByte × count at or below longest − constant, so the sum cannot
    // overflow; with the defaults 100 and 1000, 10 bytes give 1000 + 100 × 10 = 2000 ms.
    return std::chrono::milliseconds(constant + perByte * static_cast<Rep>(count));
}

int bitsPerByte(const LineSettings &settings)
{
    // Example: 8 data bits, no parity and one stop bit give 1 + 8 + 0 + 1 = 10; OneAndHalfStop
    // counts as 2, the same as TwoStop.
    return 1 + dataBitsValue(settings.dataBits) + (settings.parity == NoParity ? 0 : 1)
        + (settings.stopBits == OneStop ? 1 : 2);
}

FlowControl flowControlOf(const FlowSettings &flow)
{
    // Only both directions on, or both off, can match a named choice; XON/XOFF in one direction
    // alone always gives Custom.
    const bool xonXoff = flow.xonXoffOut && flow.xonXoffIn;
    const bool noXonXoff = !flow.xonXoffOut && !flow.xonXoffIn;
    if (flow.rtsControl == RtsHandshake && flow.outCtsFlow && noXonXoff)
        return HardwareFlow;
    if (flow.rtsControl == RtsOff && !flow.outCtsFlow && xonXoff)
        return SoftwareFlow;
    if (flow.rtsControl == RtsOff && !flow.outCtsFlow && noXonXoff)
        return NoFlow;
    return CustomFlow;
}

FlowSettings withFlowControl(FlowSettings flow, FlowControl choice)
{
    switch (choice) {
    case HardwareFlow:
        flow.rtsControl = RtsHandshake;
        flow.outCtsFlow = true;
        flow.xonXoffOut = flow.xonXoffIn = false;
        break;
    case SoftwareFlow:
        flow.rtsControl = RtsOff;
        flow.outCtsFlow = false;
        flow.xonXoffOut = flow.xonXoffIn = true;
        break;
    case NoFlow:
        flow.rtsControl = RtsOff;
        flow.outCtsFlow = false;
        flow.xonXoffOut = flow.xonXoffIn = false;
        break;
    // The caller's flags come back exactly as they were given.
    case CustomFlow:
        break;
    }
    return flow;
}
