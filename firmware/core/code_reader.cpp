#include "code_reader.h"

CodeReader::Result CodeReader::take(uint8_t byte, uint16_t atMs, Command &command)
{
    if (static_cast<uint16_t>(atMs - m_lastMs) >= kSilenceMs) {
        m_count = 0;
        m_probeCount = 0;
    }
    m_lastMs = atMs;

    if (byte < '0' || byte > '9') {
        m_count = 0;
        return takeProbeByte(byte) ? Result::Probe : Result::Nothing;
    }
    m_probeCount = 0;
    m_digits[m_count++] = static_cast<char>(byte);
    if (m_count < kCommandCodeLength)
        return Result::Nothing;

    m_count = 0;
    for (const CommandCode &code : kCommandCodes) {
        if (code.digits[0] == m_digits[0] && code.digits[1] == m_digits[1]
            && code.digits[2] == m_digits[2]) {
            command = code.command;
            return Result::Code;
        }
    }
    return Result::Nothing;
}

// Whether the byte completes the probe.
bool CodeReader::takeProbeByte(uint8_t byte)
{
    if (byte != static_cast<uint8_t>(kGreetingProbe[m_probeCount])) {
        m_probeCount = byte == static_cast<uint8_t>(kGreetingProbe[0]) ? 1 : 0;
        return false;
    }
    if (++m_probeCount < kGreetingProbeLength)
        return false;
    m_probeCount = 0;
    return true;
}
