/*
 * Implements the plain C++ parts both backends share: the output buffer for bytes the driver
 * refuses, the watch for the board's greeting across reads, and the bounded wait that drains
 * output on close. Output::write() first moves what already waits, then offers new bytes only when
 * nothing waits and nothing is held, so order is kept. hold() records how many waiting bytes may
 * still go, move() counts that down, and dropHeld() cuts the buffer back to it. drainOutput() uses
 * closeWait() and an OutputQueue to wait a bounded time.
 */
#include "serial_device.h"

#include "command_codes.h"

#include <algorithm>

namespace serial {

SerialError::SerialError(Operation operation, int osCode)
    : std::runtime_error("serial port operation failed")
    , m_operation(operation)
    , m_osCode(osCode)
{ }

std::size_t outputLimit(const LineSettings &settings)
{
    const long long rate = baudRateValue(settings.baudRate, settings.customBaudRate);
    // Example: 9600 baud at 10 bits a byte gives 960 bytes; a zero or negative rate falls to the
    // 16-byte floor.
    const long long perSecond = rate > 0 ? rate / bitsPerByte(settings) : 0;
    return std::max<std::size_t>(kLeastOutputLimit, static_cast<std::size_t>(perSecond));
}

std::size_t Output::write(const char *data, std::size_t size, const WriteSome &writeSome)
{
    const std::size_t moved = move(writeSome);
    // The limit counts held bytes too; a throw keeps none of the new bytes, while the waiting
    // bytes moved just before stay gone.
    if (m_stalled || m_waiting.size() + size > m_limit)
        throw SerialError(Operation::Write, timedOutCode());
    std::size_t taken = 0;
    // Behind bytes that still wait nothing new is offered: the driver has just refused more.
    while (!m_held && m_waiting.empty() && taken < size) {
        // min() caps a count larger than what was offered.
        const std::size_t went = std::min(writeSome(data + taken, size - taken), size - taken);
        if (went == 0)
            break;
        taken += went;
    }
    m_waiting.append(data + taken, size - taken);
    return moved;
}

std::size_t Output::move(const WriteSome &writeSome)
{
    std::size_t moved = 0;
    while (movable() > 0) {
        const std::size_t offered = movable();
        const std::size_t went = std::min(writeSome(m_waiting.data(), offered), offered);
        if (went == 0)
            break;
        m_waiting.erase(0, went);
        // The bytes from before the hold sit at the front, so erasing from the front uses up only
        // their count.
        if (m_held)
            m_movable -= went;
        moved += went;
    }
    if (moved > 0)
        m_stalled = false;
    return moved;
}

void Output::hold()
{
    if (m_held)
        return;
    m_held = true;
    m_movable = m_waiting.size();
}

void Output::dropHeld()
{
    // Held bytes lie after the first m_movable bytes, so trimming to that length drops exactly
    // them.
    if (m_held)
        m_waiting.resize(m_movable);
    m_held = false;
}

void Output::reset()
{
    m_waiting.clear();
    m_stalled = false;
    m_held = false;
    m_movable = 0;
}

bool GreetingWatch::heard(const char *data, std::size_t size)
{
    if (m_heard)
        return true;
    const std::string_view greeting(kBoardGreeting, kBoardGreetingLength);
    // What may start a greeting from before, then the new bytes a piece at a time, so that
    // nothing grows with what is read.
    while (size > 0) {
        // Pieces of at most 256 bytes keep m_tail below the greeting's length plus 256.
        const std::size_t piece = std::min<std::size_t>(size, 256);
        m_tail.append(data, piece);
        data += piece;
        size -= piece;
        if (m_tail.find(greeting) != std::string::npos) {
            m_heard = true;
            m_tail.clear();
            return true;
        }
        if (m_tail.size() >= greeting.size())
            m_tail.erase(0, m_tail.size() - (greeting.size() - 1));
    }
    return false;
}

void GreetingWatch::reset()
{
    m_tail.clear();
    m_heard = false;
}

std::chrono::milliseconds closeWait(long queuedBytes, const LineSettings &settings)
{
    if (queuedBytes <= 0)
        return std::chrono::milliseconds(0);
    const long long rate = baudRateValue(settings.baudRate, settings.customBaudRate);
    if (rate <= 0)
        return kLongestCloseWait;
    // Milliseconds on the line, rounded up.
    const long long bits = static_cast<long long>(queuedBytes) * bitsPerByte(settings);
    // Example: 100 bytes at 10 bits and 9600 baud are 1000 bits, and (1000000 + 9599) / 9600 = 105
    // ms; adding the margin gives 205 ms.
    const std::chrono::milliseconds onTheLine((bits * 1000 + rate - 1) / rate);
    return std::min(onTheLine + kCloseMargin, kLongestCloseWait);
}

void drainOutput(OutputQueue &queue, const LineSettings &settings, std::string_view unsent,
    const WriteSome &writeSome)
{
    // Offers what is not taken yet; a device that fails now is going away, and so do the bytes.
    const auto offer = [&] {
        try {
            while (!unsent.empty() && writeSome) {
                const std::size_t went
                    = std::min(writeSome(unsent.data(), unsent.size()), unsent.size());
                if (went == 0)
                    break;
                unsent.remove_prefix(went);
            }
        } catch (const SerialError &) {
            unsent = {};
        }
    };
    offer();
    const long queued = queue.queuedBytes();
    // A negative count means the device has gone, so there is no wait.
    if (queued < 0 || (queued == 0 && unsent.empty()))
        return;
    const auto deadline
        = queue.now() + closeWait(queued + static_cast<long>(unsent.size()), settings);
    while (queue.now() < deadline) {
        queue.pause();
        offer();
        if (unsent.empty() && queue.queuedBytes() <= 0)
            return;
    }
    // Reached only when the deadline passed with bytes still left.
    queue.discard();
}

} // namespace serial
