#include "led_controller.h"

CodeReader::Result LedController::receive(uint8_t byte, uint16_t atMs, Command &command)
{
    const CodeReader::Result result = m_reader.take(byte, atMs, command);
    if (result == CodeReader::Result::Code)
        m_light.apply(command, m_now);
    return result;
}

void LedController::millisecond(uint16_t lowest, uint16_t highest)
{
    ++m_now;
    if (highest >= lowest)
        m_light.listen(lowest, highest, m_now);
    m_light.tick(m_now);
}
