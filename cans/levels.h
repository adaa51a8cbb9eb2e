#pragma once

#include <QString>

#include <cstdint>

// A colour as a can keeps it: 0x00BBGGRR, red in the low byte.
using BgrColor = std::uint32_t;

// The colour of three channel values: the low 8 bits of each (300 gives 44, -15 gives 241), so
// the result is always a plain RGB colour.
constexpr BgrColor levelColor(std::int32_t red, std::int32_t green, std::int32_t blue)
{
    return (static_cast<BgrColor>(red) & 0xFFu) | (static_cast<BgrColor>(green) & 0xFFu) << 8
        | (static_cast<BgrColor>(blue) & 0xFFu) << 16;
}

// The writing rule: plain decimal, "-" for a negative value ("0", "250", "-15").
inline QString levelText(std::int32_t value)
{
    return QString::number(value);
}
