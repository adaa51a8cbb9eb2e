#include "dmx_follower.h"

DmxFollower::DmxFollower(int channel, Sink sink)
    : m_channel(channel)
    , m_sink(std::move(sink))
{ }

void DmxFollower::follow(const DmxFixtureState &state)
{
    if (state.channel != m_channel)
        return;
    m_next = state;
    if (m_sending)
        return;
    m_sending = true;
    while (m_next) {
        const DmxFixtureState newest = *m_next;
        m_next.reset();
        send(newest);
    }
    m_sending = false;
}

void DmxFollower::send(const DmxFixtureState &state)
{
    const fixture::Plan plan
        = fixture::plan(m_board, {state.red, state.green, state.blue, state.mode});
    fixture::Board board = m_board;
    for (Command command : plan.codes) {
        if (!m_sink(command)) {
            // Where the board stands now is anybody's guess: the next state, in any range,
            // sends its codes afresh.
            m_board = {};
            return;
        }
        board = {fixture::levelsAfter(board.levels, command), plan.after.mode};
        if (m_next) {
            // The newer state goes on from where these codes have left the board.
            m_board = board;
            return;
        }
    }
    m_board = plan.after;
}

void DmxFollower::forgetBoard()
{
    m_board = {};
}
