#pragma once

#include <QMetaType>

#include <array>
#include <cstdint>

// Where the four channels sit in a DMX universe: each is a fixture of four DMX channels from its
// start address (1 to 512): red, green, blue and the mode.
inline constexpr int kDmxFixtureCount = 4;
inline constexpr int kDmxChannelsPerFixture = 4;
inline constexpr int kDmxUniverseSize = 512;
// The highest start address whose four channels fit in the universe.
inline constexpr int kHighestDmxAddress = kDmxUniverseSize - kDmxChannelsPerFixture + 1;

// The start addresses, channel 1 first.
using DmxAddresses = std::array<int, kDmxFixtureCount>;
inline constexpr DmxAddresses kDefaultDmxAddresses = {1, 5, 9, 13};

// One frame's 512 values; a frame that carries fewer leaves the rest at 0.
using DmxFrame = std::array<std::uint8_t, kDmxUniverseSize>;

// One fixture's four values, as a frame carries them.
struct DmxFixtureState
{
    int channel = 0; // 1 to 4
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t mode = 0;

    bool operator==(const DmxFixtureState &) const = default;
};
Q_DECLARE_METATYPE(DmxFixtureState)

// The four fixtures' values in a frame, channel 1 first. The addresses must fit (1 to
// kHighestDmxAddress).
std::array<DmxFixtureState, kDmxFixtureCount> fixturesIn(
    const DmxFrame &frame, const DmxAddresses &addresses);
