#include "dmx_fixtures.h"

#include "can.h"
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
        sayWhenNotFollowed(state);
    });
    m_input->start();
}

// The input's thread stops first: no fixture changes reach a follower that has gone.
DmxFixtures::~DmxFixtures()
{
    m_input.reset();
}

// A console that drives a can whose link is not activated would see nothing happen: said once,
// until the can follows again. A channel without a board is left alone: a console patches every
// fixture, whether or not this PC has its board.
void DmxFixtures::sayWhenNotFollowed(const DmxFixtureState &state)
{
    const FixtureFollower &channel = follower(state.channel);
    bool &said = m_saidNotFollowed[std::size_t(state.channel - 1)];
    if (channel.drivesTheBoard() || channel.can().isActivating()) {
        said = false;
        return;
    }
    const bool asksForSomething
        = state.red != 0 || state.green != 0 || state.blue != 0 || state.mode != 0;
    if (said || !channel.can().hasBoard() || !asksForSomething)
        return;
    said = true;
    m_input->log()(QStringLiteral("DMX: channel %1 follows its fixture once \"Activar\" has "
                                  "opened its link")
                       .arg(state.channel));
}

FixtureFollower &DmxFixtures::follower(int number) const
{
    return *m_followers[std::size_t(number - 1)];
}
