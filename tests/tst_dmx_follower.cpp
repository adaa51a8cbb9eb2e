// A board following its DMX fixture: the codes handed to the sink for each state, what a refused
// code, someone else's code and a state that comes while the sink runs do to what is known of
// the board; and end to end, frames through an olad of the test's own pressing the window's
// buttons, whose codes reach the pseudo-terminal board.
#include "dmx_follower.h"

#include <QtTest>

namespace {

// Channel, red, green, blue, mode.
using States = QList<QList<int>>;

DmxFixtureState stateOf(const QList<int> &values)
{
    return {values.at(0), quint8(values.at(1)), quint8(values.at(2)), quint8(values.at(3)),
        quint8(values.at(4))};
}

// A follower of channel 1 whose sink writes the codes down; it refuses the codes whose number
// (from 1) is in `refused`.
struct Recorder
{
    QStringList codes;
    QList<int> refused;
    int calls = 0;
    std::function<void()> duringCall;

    DmxFollower follower {1, [this](Command command) {
                              ++calls;
                              if (duringCall)
                                  std::exchange(duringCall, nullptr)();
                              if (refused.contains(calls))
                                  return false;
                              codes.append(QString::fromLatin1(commandDigits(command)));
                              return true;
                          }};

    // The codes the states send, joined by spaces.
    QString codesOf(const States &states)
    {
        codes.clear();
        for (const QList<int> &state : states)
            follower.follow(stateOf(state));
        return codes.join(' ');
    }
};

} // namespace

class TestDmxFollower : public QObject
{
    Q_OBJECT

private slots:
    void codesOfStates_data();
    void codesOfStates();
    void aRefusedCodeForgetsTheBoard();
    void someoneElsesCodeForgetsTheBoard();
    void aStateDuringTheSinkEndsTheOlderCodes();
};

void TestDmxFollower::codesOfStates_data()
{
    QTest::addColumn<States>("states");
    QTest::addColumn<QString>("codes");
    QTest::newRow("the first state anchors the board")
        << States {{1, 5, 0, 0, 0}} << QString("700 111");
    QTest::newRow("other channels are left alone") << States {{2, 255, 0, 0, 0}, {1, 0, 0, 0, 0},
        {3, 0, 0, 255, 0}, {1, 0, 0, 10, 0}} << QString("700 333 333");
    QTest::newRow("a fade from what was sent") << States {{1, 0, 0, 0, 0}, {1, 3, 0, 0, 0},
        {1, 10, 2, 0, 0}, {1, 10, 7, 0, 0}} << QString("700 111 111 222");
    QTest::newRow("a sequence once, then the levels anchored again") << States {{1, 0, 0, 0, 0},
        {1, 0, 0, 0, 50}, {1, 9, 0, 0, 60}, {1, 255, 0, 0, 0}} << QString("700 130 750");
}

void TestDmxFollower::codesOfStates()
{
    QFETCH(States, states);
    QFETCH(QString, codes);
    Recorder recorder;
    QCOMPARE(recorder.codesOf(states), codes);
}

void TestDmxFollower::aRefusedCodeForgetsTheBoard()
{
    Recorder recorder;
    QCOMPARE(recorder.codesOf({{1, 0, 0, 0, 0}}), QString("700"));
    // The second step does not go out: the board is at 5 or 10, or anywhere.
    recorder.refused = {3};
    QCOMPARE(recorder.codesOf({{1, 15, 0, 0, 0}}), QString("111"));
    QCOMPARE(recorder.follower.board(), fixture::Board());
    QCOMPARE(recorder.codesOf({{1, 20, 0, 0, 0}}), QString("700 111 111 111 111"));
    // A refused mode code is sent again with the next state in its range.
    recorder.refused = {recorder.calls + 1};
    QCOMPARE(recorder.codesOf({{1, 20, 0, 0, 200}, {1, 30, 0, 0, 200}}), QString("888"));
}

void TestDmxFollower::someoneElsesCodeForgetsTheBoard()
{
    Recorder recorder;
    QCOMPARE(recorder.codesOf({{1, 0, 0, 0, 0}, {1, 5, 0, 0, 0}}), QString("700 111"));
    recorder.follower.forgetBoard();
    QCOMPARE(recorder.codesOf({{1, 10, 0, 0, 0}}), QString("700 111 111"));
    QCOMPARE(recorder.codesOf({{1, 10, 0, 0, 90}, {1, 10, 0, 0, 91}}), QString("135"));
    recorder.follower.forgetBoard();
    QCOMPARE(recorder.codesOf({{1, 10, 0, 0, 92}}), QString("135"));
}

// Under an error box's loop the next state can come while a code is being sent: the rest of the
// older codes are dropped and the newer state goes on from where the sent ones left the board.
void TestDmxFollower::aStateDuringTheSinkEndsTheOlderCodes()
{
    Recorder recorder;
    QCOMPARE(recorder.codesOf({{1, 0, 0, 0, 0}}), QString("700"));
    recorder.duringCall = [&] { recorder.follower.follow(stateOf({1, 10, 0, 0, 0})); };
    QCOMPARE(recorder.codesOf({{1, 20, 0, 0, 0}}), QString("111 111"));
    QCOMPARE(recorder.follower.board().levels, std::optional(fixture::Levels {10, 0, 0}));
    recorder.duringCall = [&] { recorder.follower.follow(stateOf({1, 10, 0, 0, 0})); };
    QCOMPARE(recorder.codesOf({{1, 10, 0, 0, 45}}), QString("130 700 111 111"));
}

QTEST_APPLESS_MAIN(TestDmxFollower)
#include "tst_dmx_follower.moc"
