#pragma once

// The controls that act on a can, as the window's buttons, the remote control and the tests press
// them. "Seleccionar COM de Arduino" is not among them: it opens a dialog.
enum class CanControl {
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
    Reset,
};
