#pragma once

// A can as a DMX fixture: its four DMX values (red, green, blue, mode) turned into the fewest
// command codes that bring its board there. Pure functions, no state: the caller keeps what it
// knows of the board (Board) and hands it back with each frame.
//
// How a board moves. Its levels start at 0, 0, 0. A preset sets all three to 0 or 255 (black,
// red, green, blue, white, fuchsia, yellow, aqua: every choice of levels at 255 has its preset).
// A step moves one level by 5: up only from 245 or below, down only from 5 or above. So a board
// only ever holds multiples of 5 from 0 to 255, and 255 only right after a preset that set it
// (steps up stop at 250). Those 52 values are the board levels; a DMX value becomes the nearest
// (no value lies half way: 5 is odd).
//
// Why the codes are the fewest. Only presets and steps change the levels, and a preset sets all
// three whatever came before, so everything before the last preset of a sequence of codes is
// wasted: a shortest sequence is steps alone, or one preset followed by steps. A step moves one
// level by 5 at most, so from a to b it takes at least |a - b| / 5 steps, and exactly that many
// when no bound stops it: only 255 cannot be stepped to. levelCodes() counts steps alone (when
// the levels are known) and each of the eight presets followed by its steps, and takes the
// shortest of the nine.
//
// Ties: steps alone win over a preset of as many codes, since steps keep every level between where
// it was and where it goes, while a preset first throws the levels to 0 or 255. Between presets
// there is no tie (each level's nearer end, 0 or 255, is one preset), but the order of the table
// decides should there be one. The steps go largest remaining distance first (red, green, blue on
// equal distances): after any number of them, the farthest level is as near as it can be, so a
// plan cut short by a newer frame has still moved the colour along its way.

#include "command_codes.h"

#include <array>
#include <optional>
#include <vector>

namespace fixture {

// Red, green and blue levels.
using Levels = std::array<int, 3>;

inline constexpr int kLevelStep = 5;
inline constexpr int kHighestLevel = 255;

// A multiple of 5 from 0 to 255: a level a board can hold.
constexpr bool isBoardLevel(int level)
{
    return level >= 0 && level <= kHighestLevel && level % kLevelStep == 0;
}

// The board level nearest a DMX value (values outside 0..255 are taken at the nearer bound).
int nearestBoardLevel(int dmxValue);

// The fewest codes that bring a board from the known levels to the board levels nearest the
// target's DMX values: presets and steps only. Without known levels (after a typed level,
// "Resetear", a sequence, or before anything was sent) or with a known level that no board can
// hold, the codes start with a preset, which anchors the board. Empty when the board is there.
std::vector<Command> levelCodes(const std::optional<Levels> &known, const Levels &target);

// The levels a board shows after one more code, as its firmware and the window's steps have them:
// where a plan cut short has left the board. None after a sequence, the audio rhythm or a reset,
// or when the levels were not known.
std::optional<Levels> levelsAfter(const std::optional<Levels> &levels, Command command);

// What the mode channel asks the board to do besides the levels, as the macro channels of DMX
// fixtures do: each mode holds a range of the channel's values.
enum class Mode { Levels, Sequence1, Sequence2, Sequence3, Sequence4, AudioRhythm, Reset };

struct ModeRange
{
    Mode mode;
    int lowest;
    int highest;
    // The code the mode sends when the channel enters its range; none for the levels.
    std::optional<Command> command;
};

// From 0 upward, with no gaps: a console that knows only red, green and blue leaves the mode
// channel at 0, which drives the levels. "Resetear" takes the narrow top range, so that a fader
// reaches it only when pushed to the end.
inline constexpr std::array<ModeRange, 7> kModeRanges = {{
    {Mode::Levels, 0, 39, std::nullopt},
    {Mode::Sequence1, 40, 79, Command::Sequence1},
    {Mode::Sequence2, 80, 119, Command::Sequence2},
    {Mode::Sequence3, 120, 159, Command::Sequence3},
    {Mode::Sequence4, 160, 199, Command::Sequence4},
    {Mode::AudioRhythm, 200, 239, Command::AudioRhythm},
    {Mode::Reset, 240, 255, Command::Reset},
}};

// The range a mode channel's value falls in (values outside 0..255 at the nearer bound).
const ModeRange &modeRangeAt(int dmxValue);

// The four DMX values of one fixture, in the order of its channels.
struct Values
{
    int red = 0;
    int green = 0;
    int blue = 0;
    int mode = 0;

    bool operator==(const Values &) const = default;
};

// What is known of a board that follows a fixture.
struct Board
{
    // The levels it shows, when known. None while a sequence, the audio rhythm or a reset may have
    // changed them, or once someone else sent it a code.
    std::optional<Levels> levels;
    // The mode range of the fixture's last frame; none before the first.
    std::optional<Mode> mode;

    bool operator==(const Board &) const = default;
};

// The codes for one frame and what is known of the board once they are sent.
struct Plan
{
    std::vector<Command> codes;
    Board after;
};

// One frame of the fixture. In the levels range: the level codes (levelCodes()). Entering another
// range: that range's code, once; the board's levels become unknown, so that coming back to the
// levels anchors the board with a preset (which also ends the sequence). Staying in another
// range: nothing, whatever red, green and blue do.
Plan plan(const Board &board, const Values &values);

} // namespace fixture
