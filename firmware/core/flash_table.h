#pragma once

// Constant tables that live in program memory on the board and in ordinary memory on the PC.

#include <stdint.h>

#if defined(__AVR__)
#include <avr/pgmspace.h>
#define LATAS_FLASH PROGMEM
inline uint16_t readFlashWord(const uint16_t *word)
{
    return pgm_read_word(word);
}
inline uint8_t readFlashByte(const uint8_t *byte)
{
    return pgm_read_byte(byte);
}
#else
#define LATAS_FLASH
inline uint16_t readFlashWord(const uint16_t *word)
{
    return *word;
}
inline uint8_t readFlashByte(const uint8_t *byte)
{
    return *byte;
}
#endif
