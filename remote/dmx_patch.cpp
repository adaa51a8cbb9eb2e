#include "dmx_patch.h"

std::array<DmxFixtureState, kDmxFixtureCount> fixturesIn(
    const DmxFrame &frame, const DmxAddresses &addresses)
{
    std::array<DmxFixtureState, kDmxFixtureCount> fixtures;
    for (int index = 0; index < kDmxFixtureCount; ++index) {
        // Addresses count from 1.
        const std::uint8_t *values = frame.data() + addresses[index] - 1;
        fixtures[index] = {index + 1, values[0], values[1], values[2], values[3]};
    }
    return fixtures;
}
