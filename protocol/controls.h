#pragma once

// The controls that act on a can, as the window's buttons, the remote control and the tests
// press them, and what each one does to the board: a preset of the presets' table, a step, or one
// command. "Seleccionar COM de Arduino" is not among them: it opens a dialog.

#include "presets.h"

enum class Control {
    PresetBlack,
    PresetRed,
    PresetGreen,
    PresetBlue,
    PresetWhite,
    PresetFuchsia,
    PresetYellow,
    PresetAqua,
    RedUp,
    RedDown,
    GreenUp,
    GreenDown,
    BlueUp,
    BlueDown,
    PcSequence,
    Sequence1,
    Sequence2,
    Sequence3,
    Sequence4,
    AudioRhythm,
    Activate,
    Reset, // the last: a new control goes before it
};

static constexpr int kControlCount = static_cast<int>(Control::Reset) + 1;

// What a control does to the board.
struct ControlAction
{
    enum Kind { PresetColour, Step, Code, PcSequence, Activate };

    Control control;
    Kind kind;
    Command command; // the code it sends (a preset's, a step's or its own); none for the others
    int colour; // a step's level: 0 red, 1 green, 2 blue
    bool up; // a step's direction
    bool locked; // locked until the unlock that follows "Activar"
};

static constexpr ControlAction kControlActions[] = {
    {Control::PresetBlack, ControlAction::PresetColour, Command::Black, 0, false, true},
    {Control::PresetRed, ControlAction::PresetColour, Command::Red, 0, false, true},
    {Control::PresetGreen, ControlAction::PresetColour, Command::Green, 0, false, true},
    {Control::PresetBlue, ControlAction::PresetColour, Command::Blue, 0, false, true},
    {Control::PresetWhite, ControlAction::PresetColour, Command::White, 0, false, false},
    {Control::PresetFuchsia, ControlAction::PresetColour, Command::Fuchsia, 0, false, false},
    {Control::PresetYellow, ControlAction::PresetColour, Command::Yellow, 0, false, false},
    {Control::PresetAqua, ControlAction::PresetColour, Command::Aqua, 0, false, false},
    {Control::RedUp, ControlAction::Step, Command::RedUp, 0, true, true},
    {Control::RedDown, ControlAction::Step, Command::RedDown, 0, false, true},
    {Control::GreenUp, ControlAction::Step, Command::GreenUp, 1, true, true},
    {Control::GreenDown, ControlAction::Step, Command::GreenDown, 1, false, true},
    {Control::BlueUp, ControlAction::Step, Command::BlueUp, 2, true, true},
    {Control::BlueDown, ControlAction::Step, Command::BlueDown, 2, false, true},
    {Control::PcSequence, ControlAction::PcSequence, Command::Black, 0, false, true},
    {Control::Sequence1, ControlAction::Code, Command::Sequence1, 0, false, true},
    {Control::Sequence2, ControlAction::Code, Command::Sequence2, 0, false, false},
    {Control::Sequence3, ControlAction::Code, Command::Sequence3, 0, false, false},
    {Control::Sequence4, ControlAction::Code, Command::Sequence4, 0, false, false},
    {Control::AudioRhythm, ControlAction::Code, Command::AudioRhythm, 0, false, false},
    {Control::Activate, ControlAction::Activate, Command::Black, 0, false, false},
    {Control::Reset, ControlAction::Code, Command::Reset, 0, false, false},
};

// One row per control, in the order of the enumeration; a preset's row names a preset.
constexpr bool controlActionsAreWhole()
{
    if (sizeof(kControlActions) / sizeof(kControlActions[0]) != kControlCount)
        return false;
    for (int i = 0; i < kControlCount; ++i) {
        const ControlAction &action = kControlActions[i];
        if (action.control != static_cast<Control>(i))
            return false;
        if (action.kind == ControlAction::PresetColour && !findPreset(action.command))
            return false;
    }
    return true;
}
static_assert(controlActionsAreWhole(),
    "each control needs its row, in the order of Control; a preset's row a preset of the table");

constexpr const ControlAction &controlAction(Control control)
{
    return kControlActions[static_cast<int>(control)];
}

// The preset a control applies, or null when it applies none.
constexpr const Preset *presetOf(Control control)
{
    return controlAction(control).kind == ControlAction::PresetColour
        ? findPreset(controlAction(control).command)
        : nullptr;
}
