#include "fixture_codes.h"

#include "presets.h"

#include <algorithm>
#include <cstdlib>

namespace fixture {

namespace {

// A preset's three levels.
Levels levelsOf(const Preset &preset)
{
    return {preset.red, preset.green, preset.blue};
}

constexpr std::array<Command, 3> kUp = {Command::RedUp, Command::GreenUp, Command::BlueUp};
constexpr std::array<Command, 3> kDown = {Command::RedDown, Command::GreenDown, Command::BlueDown};

// A step up needs its level at 245 or below, a step down at 5 or above.
constexpr int kHighestBeforeUp = 245;
constexpr int kLowestBeforeDown = 5;

// More than any plan takes: stands for "cannot be stepped to".
constexpr int kUnreachable = 1000;

// Steps from one board level to another: 255 only from 255, since steps up stop at 250.
int stepCount(int from, int to)
{
    if (to == kHighestLevel && from != kHighestLevel)
        return kUnreachable;
    return std::abs(to - from) / kLevelStep;
}

int stepCount(const Levels &from, const Levels &to)
{
    return stepCount(from[0], to[0]) + stepCount(from[1], to[1]) + stepCount(from[2], to[2]);
}

bool areBoardLevels(const Levels &levels)
{
    return std::all_of(levels.begin(), levels.end(), isBoardLevel);
}

// The steps from one set of board levels to another, the largest remaining distance first.
void appendSteps(Levels from, const Levels &to, std::vector<Command> &codes)
{
    for (;;) {
        int farthest = 0;
        for (int channel = 1; channel < 3; ++channel) {
            if (std::abs(to[channel] - from[channel]) > std::abs(to[farthest] - from[farthest]))
                farthest = channel;
        }
        const int distance = to[farthest] - from[farthest];
        if (distance == 0)
            return;
        codes.push_back(distance > 0 ? kUp[farthest] : kDown[farthest]);
        from[farthest] += distance > 0 ? kLevelStep : -kLevelStep;
    }
}

} // namespace

int nearestBoardLevel(int dmxValue)
{
    const int value = std::clamp(dmxValue, 0, kHighestLevel);
    return (value + kLevelStep / 2) / kLevelStep * kLevelStep;
}

std::vector<Command> levelCodes(const std::optional<Levels> &known, const Levels &target)
{
    const Levels to = {
        nearestBoardLevel(target[0]), nearestBoardLevel(target[1]), nearestBoardLevel(target[2])};
    const bool stepsAlone = known && areBoardLevels(*known);
    int best = stepsAlone ? stepCount(*known, to) : kUnreachable;
    const Preset *anchor = nullptr;
    // In the order of the presets' table, which breaks ties.
    for (const Preset &preset : kPresets) {
        // Strictly fewer: steps alone, then the earlier preset, win a tie.
        const int count = 1 + stepCount(levelsOf(preset), to);
        if (count < best) {
            best = count;
            anchor = &preset;
        }
    }

    std::vector<Command> codes;
    if (anchor)
        codes.push_back(anchor->command);
    appendSteps(anchor ? levelsOf(*anchor) : *known, to, codes);
    return codes;
}

std::optional<Levels> levelsAfter(const std::optional<Levels> &levels, Command command)
{
    if (const Preset *preset = findPreset(command))
        return levelsOf(*preset);
    if (!levels)
        return std::nullopt;
    for (int channel = 0; channel < 3; ++channel) {
        Levels moved = *levels;
        int &level = moved[channel];
        if (command == kUp[channel]) {
            if (level <= kHighestBeforeUp)
                level += kLevelStep;
            return moved;
        }
        if (command == kDown[channel]) {
            if (level >= kLowestBeforeDown)
                level -= kLevelStep;
            return moved;
        }
    }
    return std::nullopt;
}

const ModeRange &modeRangeAt(int dmxValue)
{
    const int value = std::clamp(dmxValue, 0, kHighestLevel);
    return *std::find_if(kModeRanges.begin(), kModeRanges.end(),
        [value](const ModeRange &range) { return value <= range.highest; });
}

Plan plan(const Board &board, const Values &values)
{
    const ModeRange &range = modeRangeAt(values.mode);
    if (range.mode != Mode::Levels) {
        if (board.mode == range.mode)
            return {{}, board};
        return {{*range.command}, {std::nullopt, range.mode}};
    }
    const Levels target = {values.red, values.green, values.blue};
    return {levelCodes(board.levels, target),
        {Levels {nearestBoardLevel(values.red), nearestBoardLevel(values.green),
             nearestBoardLevel(values.blue)},
            Mode::Levels}};
}

} // namespace fixture
