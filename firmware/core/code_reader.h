#pragma once

// Reads command codes from the serial line: three ASCII digits with nothing between codes.
// A partial code is dropped when the line stays silent for kSilenceMs, so that a lost or stray
// byte shifts at most the code it falls in; a non-digit byte drops the partial code too, and a
// complete code that is not in the table is ignored. The greeting probe (three line feeds in a
// row, with no silence between them) is read as a request for the board's greeting.

#include "command_codes.h"

#include <stdint.h>

class CodeReader
{
public:
    static constexpr uint16_t kSilenceMs = 50;

    enum class Result : uint8_t {
        Nothing,
        Code, // a known code: the command is set
        Probe, // the greeting probe: the board answers with its greeting
    };

    // One received byte and the millisecond clock (wrapping at 16 bits) when it arrived.
    Result take(uint8_t byte, uint16_t atMs, Command &command);

    // Digits of the partial code held so far.
    uint8_t pending() const { return m_count; }

private:
    bool takeProbeByte(uint8_t byte);

    char m_digits[kCommandCodeLength] = {};
    uint8_t m_count = 0;
    uint8_t m_probeCount = 0; // bytes of the probe received in a row
    uint16_t m_lastMs = 0;
};
