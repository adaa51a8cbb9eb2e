#include "serial_device.h"

#include <algorithm>

namespace serial {

SerialError::SerialError(Operation operation, int osCode)
    : std::runtime_error("serial port operation failed")
    , m_operation(operation)
    , m_osCode(osCode)
{ }

std::size_t WholeWrites::write(
    const char *data, std::size_t size, const WriteTimeouts &timeouts, const WriteSome &writeSome)
{
    const std::string bytes = m_rest + std::string(data, size);
    const auto wait = m_stalled ? std::chrono::milliseconds(0) : timeouts.forBytes(bytes.size());
    const std::size_t went = std::min(writeSome(bytes.data(), bytes.size(), wait), bytes.size());
    if (went == bytes.size()) {
        m_rest.clear();
        m_stalled = false;
        return size;
    }
    m_stalled = true;
    if (went < m_rest.size()) {
        // The rest did not all go: the new bytes are not started.
        m_rest.erase(0, went);
    } else {
        const std::size_t started = went - m_rest.size();
        // Bytes not started are dropped whole; bytes cut keep their rest for the next write.
        m_rest = started > 0 ? std::string(data + started, size - started) : std::string();
    }
    throw SerialError(Operation::Write, timedOutCode());
}

void WholeWrites::flushRest(const WriteSome &writeSome) noexcept
{
    if (m_rest.empty())
        return;
    try {
        const std::size_t went
            = writeSome(m_rest.data(), m_rest.size(), std::chrono::milliseconds(0));
        m_rest.erase(0, std::min(went, m_rest.size()));
    } catch (const SerialError &) {
        // The line is going away; what could not go is dropped with it.
    }
}

void WholeWrites::reset()
{
    m_rest.clear();
    m_stalled = false;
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
    const std::chrono::milliseconds onTheLine((bits * 1000 + rate - 1) / rate);
    return std::min(onTheLine + kCloseMargin, kLongestCloseWait);
}

void drainOutput(OutputQueue &queue, const LineSettings &settings)
{
    const long queued = queue.queuedBytes();
    if (queued <= 0)
        return;
    const auto deadline = queue.now() + closeWait(queued, settings);
    while (queue.now() < deadline) {
        queue.pause();
        if (queue.queuedBytes() <= 0)
            return;
    }
    queue.discard();
}

} // namespace serial
