#pragma once

// The preset colours, one row each: the command that sets it on the board, its three levels
// (0..255, as the window shows them), its name as the window says it to a screen reader, and its
// name in its OSC address ("/latasrgb/preset/<name>"), which also names its button in the window
// ("preset" + that name with a capital + "Button"). The window, the remote control, the virtual
// board and the firmware all read this table; the firmware includes it too, so it stays plain
// C++14 with no library, and only its levels reach the board's memory.

#include "command_codes.h"

#include <stdint.h>

struct Preset
{
    Command command;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    const char *name; // Spanish, with its capital: "Rojo"
    const char *oscName; // English, lower case: "red"
};

static constexpr Preset kPresets[] = {
    {Command::Black, 0, 0, 0, "Negro", "black"},
    {Command::Red, 255, 0, 0, "Rojo", "red"},
    {Command::Green, 0, 255, 0, "Verde", "green"},
    {Command::Blue, 0, 0, 255, "Azul", "blue"},
    {Command::White, 255, 255, 255, "Blanco", "white"},
    {Command::Fuchsia, 255, 0, 255, "Fucsia", "fuchsia"},
    {Command::Yellow, 255, 255, 0, "Amarillo", "yellow"},
    {Command::Aqua, 0, 255, 255, "Aguamarina", "aqua"},
};

static constexpr int kPresetCount = sizeof(kPresets) / sizeof(kPresets[0]);

// The preset that the command sets, or null when the command sets none.
constexpr const Preset *findPreset(Command command)
{
    for (const Preset &preset : kPresets) {
        if (preset.command == command)
            return &preset;
    }
    return nullptr;
}

constexpr bool samePresetName(const char *a, const char *b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// True when no two presets share a command, a colour or a name: the window names a colour after
// the preset that shows it.
constexpr bool presetsAreDistinct()
{
    for (int i = 0; i < kPresetCount; ++i) {
        for (int j = 0; j < i; ++j) {
            const Preset &a = kPresets[i];
            const Preset &b = kPresets[j];
            if (a.command == b.command
                || (a.red == b.red && a.green == b.green && a.blue == b.blue))
                return false;
            if (samePresetName(a.name, b.name) || samePresetName(a.oscName, b.oscName))
                return false;
        }
    }
    return true;
}
static_assert(presetsAreDistinct(), "each preset needs a command, a colour and names of its own");
