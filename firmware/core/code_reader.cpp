#include "code_reader.h"

bool CodeReader::take(uint8_t byte, uint16_t atMs, Command &command)
{
    if (m_count > 0 && static_cast<uint16_t>(atMs - m_lastMs) >= kSilenceMs)
        m_count = 0;
    m_lastMs = atMs;

    if (byte < '0' || byte > '9') {
        m_count = 0;
        return false;
    }
    m_digits[m_count++] = static_cast<char>(byte);
    if (m_count < kCommandCodeLength)
        return false;

    m_count = 0;
    for (const CommandCode &code : kCommandCodes) {
        if (code.digits[0] == m_digits[0] && code.digits[1] == m_digits[1]
            && code.digits[2] == m_digits[2]) {
            command = code.command;
            return true;
        }
    }
    return false;
}
