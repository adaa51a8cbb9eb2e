#pragma once

#include "command_codes.h"
#include "dmx_patch.h"
#include "fixture_codes.h"

#include <functional>
#include <optional>

// Keeps one can's board following its DMX fixture: each new state of the fixture becomes the
// fewest codes from what is known of the board (fixture::plan()), handed to a sink one by one.
// What it knows of the board is only what it sent: whoever else sends the board a code must call
// forgetBoard(), so that the fixture's next state is sent afresh (a preset first, or its mode's
// code again): a user's click wins until the fixture's next change.
class DmxFollower
{
public:
    // Sends a code to the board; false when it did not go out (the link is closed, the button
    // that sends it is locked, a box is open).
    using Sink = std::function<bool(Command command)>;

    // channel: the fixture followed (1 to 4); states of other fixtures are left alone.
    DmxFollower(int channel, Sink sink);

    int channel() const { return m_channel; }
    // The fixture's new state: its codes go to the sink at once. A code the sink refuses ends
    // them, and nothing is known of the board any more. A state that comes while the sink runs
    // (under an error box's loop) ends the codes of the one before, and is followed next from
    // where they left the board.
    void follow(const DmxFixtureState &state);
    // Someone else sent the board a code (a click, another remote input).
    void forgetBoard();

    const fixture::Board &board() const { return m_board; }

private:
    void send(const DmxFixtureState &state);

    const int m_channel;
    Sink m_sink;
    fixture::Board m_board;
    std::optional<DmxFixtureState> m_next;
    bool m_sending = false;
};
