#include "uart_line.h"

#include "led_controller.h"
#include "line_speed.h"

#include <termios.h>

#include <cmath>
#include <vector>

namespace {

// The PC's bits, one frame after another, then the idle line (high) for ever.
class SentBits
{
public:
    SentBits(const QByteArray &sent, const UartFormat &format)
        : m_bitTime(1.0 / format.baudRate)
    {
        for (const char byte : sent) {
            m_bits.push_back(false); // start bit
            int ones = 0;
            for (int bit = 0; bit < format.dataBits; ++bit) {
                const bool one = (static_cast<unsigned char>(byte) >> bit) & 1;
                ones += one;
                m_bits.push_back(one);
            }
            switch (format.parity) {
            case NoParity:
                break;
            case OddParity:
                m_bits.push_back(ones % 2 == 0);
                break;
            case EvenParity:
                m_bits.push_back(ones % 2 == 1);
                break;
            case MarkParity:
                m_bits.push_back(true);
                break;
            case SpaceParity:
                m_bits.push_back(false);
                break;
            }
            for (int bit = 0; bit < format.stopBits; ++bit)
                m_bits.push_back(true);
        }
    }

    std::size_t indexAt(double seconds) const
    {
        return static_cast<std::size_t>(std::floor(seconds / m_bitTime));
    }
    bool levelAt(double seconds) const
    {
        const std::size_t index = indexAt(seconds);
        return index >= m_bits.size() || m_bits[index];
    }
    // The first high-to-low change of the line at or after the given time, if any.
    bool nextFallingEdge(double from, double &edge) const
    {
        if (from <= 0.0 && !m_bits.empty() && !m_bits.front()) { // the idle line falls
            edge = 0.0;
            return true;
        }
        std::size_t index = indexAt(from);
        while (index < m_bits.size() && !m_bits[index]) // still low: wait for the line to rise
            ++index;
        while (index < m_bits.size() && m_bits[index])
            ++index;
        if (index >= m_bits.size())
            return false;
        edge = static_cast<double>(index) * m_bitTime;
        return true;
    }

private:
    double m_bitTime;
    std::vector<bool> m_bits;
};

QString formatName(const UartFormat &format)
{
    static const char parityLetters[] = {'N', 'O', 'E', 'M', 'S'};
    return QStringLiteral("%1%2%3")
        .arg(format.dataBits)
        .arg(QLatin1Char(parityLetters[format.parity]))
        .arg(format.stopBits);
}

} // namespace

UartFormat readUartFormat(int masterFd)
{
    UartFormat format;
    termios tio {};
    if (::tcgetattr(masterFd, &tio) != 0)
        return format;
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        format.dataBits = 5;
        break;
    case CS6:
        format.dataBits = 6;
        break;
    case CS7:
        format.dataBits = 7;
        break;
    default:
        format.dataBits = 8;
        break;
    }
    if (!(tio.c_cflag & PARENB))
        format.parity = NoParity;
    else if (tio.c_cflag & CMSPAR)
        format.parity = (tio.c_cflag & PARODD) ? MarkParity : SpaceParity;
    else
        format.parity = (tio.c_cflag & PARODD) ? OddParity : EvenParity;
    format.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    if (const int rate = readLineSpeed(masterFd); rate > 0)
        format.baudRate = rate;
    return format;
}

QByteArray receiveAtBoard(const QByteArray &sent, const UartFormat &pc)
{
    const SentBits line(sent, pc);
    const double bitTime = 1.0 / kBoardFormat.baudRate;
    QByteArray received;
    double from = 0.0;
    double start = 0.0;
    while (line.nextFallingEdge(from, start)) {
        // A start bit that is high again in its middle was a glitch.
        if (line.levelAt(start + bitTime / 2)) {
            from = start + bitTime / 2;
            continue;
        }
        unsigned byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (line.levelAt(start + (1.5 + bit) * bitTime))
                byte |= 1u << bit;
        }
        const double stop = start + 9.5 * bitTime;
        received += line.levelAt(stop) ? static_cast<char>(byte)
                                       : static_cast<char>(LedController::kBrokenByte);
        from = stop;
    }
    return received;
}

QString formatNote(const UartFormat &pc)
{
    if (pc.baudRate != kBoardFormat.baudRate) {
        return QStringLiteral("El PC envía a %1 baudios; la placa espera %2")
            .arg(pc.baudRate)
            .arg(kBoardFormat.baudRate);
    }
    // A second stop bit reads as idle line: only the frame's data part matters.
    if (pc.dataBits != kBoardFormat.dataBits || pc.parity != kBoardFormat.parity) {
        return QStringLiteral("El PC envía en %1; la placa espera %2")
            .arg(formatName(pc), formatName(kBoardFormat));
    }
    return {};
}
