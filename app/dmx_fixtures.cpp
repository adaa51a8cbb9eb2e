#include "dmx_fixtures.h"

#include "channels.h"
#include "fixture_follower.h"

DmxFixtures::DmxFixtures(const RemoteSettings &settings, Channels &channels, QObject *parent)
    : QObject(parent)
    , m_input(std::make_unique<DmxInput>(
          *settings.dmxUniverse, settings.dmxAddresses, settings.oladPort))
{
    static_assert(kDmxFixtureCount == Channels::kCount, "one fixture per channel");
    for (int number = 1; number <= Channels::kCount; ++number) {
        m_followers[std::size_t(number - 1)]
            = new FixtureFollower(channels.can(number), channels.scheduler(), this);
    }
    connect(m_input.get(), &DmxInput::fixtureChanged, this, [this](const DmxFixtureState &state) {
        follower(state.channel).follow({state.red, state.green, state.blue, state.mode});
    });
    m_input->start();
}

// The input's thread stops first: no fixture changes reach a follower that has gone.
DmxFixtures::~DmxFixtures()
{
    m_input.reset();
}

FixtureFollower &DmxFixtures::follower(int number) const
{
    return *m_followers[std::size_t(number - 1)];
}
