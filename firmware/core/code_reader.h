#pragma once

// Reads command codes from the serial line: three ASCII digits with nothing between codes.
// A partial code is dropped when the line stays silent for kSilenceMs, so that a lost or stray
// byte shifts at most the code it falls in; a non-digit byte drops the partial code too, and a
// complete code that is not in the table is ignored.

#include "command_codes.h"

#include <stdint.h>

class CodeReader
{
public:
    static constexpr uint16_t kSilenceMs = 50;

    // One received byte and the millisecond clock (wrapping at 16 bits) when it arrived.
    // Returns true, with the command, when the byte completes a known code.
    bool take(uint8_t byte, uint16_t atMs, Command &command);

    // Digits of the partial code held so far.
    uint8_t pending() const { return m_count; }

private:
    char m_digits[kCommandCodeLength] = {};
    uint8_t m_count = 0;
    uint16_t m_lastMs = 0;
};
