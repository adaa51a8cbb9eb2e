#pragma once

#include "dmx_input.h"
#include "remote_settings.h"

#include <QObject>

#include <array>
#include <memory>

class Channels;
class FixtureFollower;

// DMX through OLA wired to the cans (Linux): the universe's input (DmxInput, which decodes each
// frame into the four fixtures' values) and one follower per channel (FixtureFollower, the
// model's own), each fixture's changes handed to its channel's follower on the GUI thread. The
// channels must outlive it.
class DmxFixtures : public QObject
{
    Q_OBJECT

public:
    // The universe, the addresses and olad's port come from the settings, which must ask for a
    // universe. Starts the input at once: an olad that is not there is waited for.
    DmxFixtures(const RemoteSettings &settings, Channels &channels, QObject *parent = nullptr);
    ~DmxFixtures() override;

    DmxInput &input() const { return *m_input; }
    // The follower of channel `number`, 1 to 4.
    FixtureFollower &follower(int number) const;

private:
    void sayWhenNotFollowed(const DmxFixtureState &state);

    std::unique_ptr<DmxInput> m_input;
    std::array<FixtureFollower *, kDmxFixtureCount> m_followers {}; // children of this object
    // The channel's fixture was said not to be followed, and has not been followed since.
    std::array<bool, kDmxFixtureCount> m_saidNotFollowed {};
};
