#pragma once

// The board's logic behind its inputs and outputs: the code reader and the light show on one
// millisecond clock. A board layer feeds it the bytes it receives and the milliseconds that pass
// and shows output(); the AVR image and the PC's virtual board both drive this class, so the two
// behave alike.

#include "code_reader.h"
#include "light_show.h"

#include <stdint.h>

class LedController
{
public:
    // Stands for a byte received with a framing or overrun error. It is not a digit, so it drops
    // the partial code it falls in.
    static constexpr uint8_t kBrokenByte = 0xFF;

    // A received byte and the 16-bit millisecond clock when it arrived. A code, returned with its
    // command, takes effect at once; for the probe, the board layer writes the greeting.
    CodeReader::Result receive(uint8_t byte, uint16_t atMs, Command &command);
    // One more millisecond has passed. lowest and highest are the microphone's extreme samples
    // of it; highest below lowest when no sample was taken.
    void millisecond(uint16_t lowest, uint16_t highest);

    // Milliseconds since power-on.
    uint32_t now() const { return m_now; }
    const LightShow &light() const { return m_light; }
    // What the light shows now.
    Rgb output() const { return m_light.output(); }

private:
    CodeReader m_reader;
    LightShow m_light;
    uint32_t m_now = 0;
};
