#pragma once

// The one table of command codes: every code the program sends, three ASCII digits each, with
// nothing added. The controller's firmware includes this header too, so it stays plain C++14
// with no library.

enum class Command : unsigned char {
    RedUp,
    RedDown,
    GreenUp,
    GreenDown,
    BlueUp,
    BlueDown,
    Black,
    Red,
    Green,
    Blue,
    White,
    Fuchsia,
    Yellow,
    Aqua,
    Sequence1,
    Sequence2,
    Sequence3,
    Sequence4,
    AudioRhythm,
    Reset // the last: a new command goes before it
};

struct CommandCode
{
    Command command;
    char digits[4]; // three digits and the terminating zero, which is never sent
};

static constexpr int kCommandCodeLength = 3;

static constexpr CommandCode kCommandCodes[] = {
    {Command::RedUp, "111"},
    {Command::RedDown, "444"},
    {Command::GreenUp, "222"},
    {Command::GreenDown, "555"},
    {Command::BlueUp, "333"},
    {Command::BlueDown, "666"},
    {Command::Black, "700"},
    {Command::Red, "750"},
    {Command::Green, "800"},
    {Command::Blue, "850"},
    {Command::White, "900"},
    {Command::Fuchsia, "145"},
    {Command::Yellow, "150"},
    {Command::Aqua, "155"},
    {Command::Sequence1, "130"},
    {Command::Sequence2, "135"},
    {Command::Sequence3, "140"},
    {Command::Sequence4, "142"},
    {Command::AudioRhythm, "888"},
    {Command::Reset, "999"},
};

static constexpr int kCommandCount = sizeof(kCommandCodes) / sizeof(kCommandCodes[0]);

// True when the table lists every command in the order of the enumeration, each with three
// digits of its own: the lookup below and the firmware's reader rely on it.
constexpr bool codesFollowTheEnumeration()
{
    if (kCommandCount != static_cast<int>(Command::Reset) + 1)
        return false;
    for (int i = 0; i < kCommandCount; ++i) {
        const char *digits = kCommandCodes[i].digits;
        if (static_cast<int>(kCommandCodes[i].command) != i)
            return false;
        for (int d = 0; d < kCommandCodeLength; ++d) {
            if (digits[d] < '0' || digits[d] > '9')
                return false;
        }
        if (digits[kCommandCodeLength] != '\0')
            return false;
        for (int j = 0; j < i; ++j) {
            const char *other = kCommandCodes[j].digits;
            if (other[0] == digits[0] && other[1] == digits[1] && other[2] == digits[2])
                return false;
        }
    }
    return true;
}
static_assert(codesFollowTheEnumeration(),
    "kCommandCodes must list each command once, in the order of Command, with three digits of "
    "its own");

// The code's three digits.
constexpr const char *commandDigits(Command command)
{
    return kCommandCodes[static_cast<int>(command)].digits;
}

// The board's only words to the PC. Its firmware writes the greeting once it has started and
// reads codes from then on: after power-on, after each reset (an Uno resets when its port is
// opened, and its bootloader drops what arrives meanwhile), and whenever the probe asks for it.
// A program that never reads the line loses nothing by it. The greeting holds no digit and a
// single line feed, so a board that hears it (a line looped back) reads no code and no probe in it.
static constexpr char kBoardGreeting[] = "LatasRGB\r\n";
static constexpr int kBoardGreetingLength = sizeof(kBoardGreeting) - 1;

// Three line feeds: what the PC may send once, right after it opens the port, to ask a board
// that is already running for its greeting. A board of the three-digit protocol takes them as
// nothing: they hold no digit, so a reader that keeps digits skips them or drops the partial code
// they fall in; a reader that takes any three bytes as a code finds an unknown code and stays in
// step; a reader of lines sees empty lines.
static constexpr char kGreetingProbe[] = "\n\n\n";
static constexpr int kGreetingProbeLength = sizeof(kGreetingProbe) - 1;
