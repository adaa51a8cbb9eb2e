#include "led_controller.h"

bool LedController::receive(uint8_t byte, uint16_t atMs, Command &command)
{
    if (!m_reader.take(byte, atMs, command))
        return false;
    m_light.apply(command, m_now);
    return true;
}

void LedController::millisecond(uint16_t lowest, uint16_t highest)
{
    ++m_now;
    if (highest >= lowest)
        m_light.listen(lowest, highest, m_now);
    m_light.tick(m_now);
}
