// DMX input through OLA: the fixtures' values in a frame, and frames end to end from a sender
// through an olad of the test's own to the fixtures' states; only the newest frame counts; olad
// not there, killed and started again.
#include "dmx_input.h"
#include "ola_daemon.h"
#include "ola_sender.h"

#include <QtTest>

#include <chrono>
#include <thread>

namespace {

using Frames = QList<QList<int>>;

constexpr unsigned kUniverse = 7;

QString stateText(const DmxFixtureState &state)
{
    return QStringLiteral("%1:%2,%3,%4,%5")
        .arg(state.channel)
        .arg(state.red)
        .arg(state.green)
        .arg(state.blue)
        .arg(state.mode);
}

// A frame of the given length with the values at the slots (counted from 1): {slot, value, ...}.
std::vector<quint8> frameOf(const QList<int> &slotsAndValues, int length = kDmxUniverseSize)
{
    std::vector<quint8> frame(std::size_t(length), 0);
    for (int i = 0; i + 1 < slotsAndValues.size(); i += 2)
        frame.at(std::size_t(slotsAndValues.at(i) - 1)) = quint8(slotsAndValues.at(i + 1));
    return frame;
}

// Waits, without letting the GUI thread's loop run, until OLA's thread has received the frames.
bool receivedWithoutLoop(const DmxInput &input, quint64 frames)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (input.framesReceived() < frames) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// An olad of the test's own, the input registered with it, and a sender.
struct DmxRig
{
    explicit DmxRig(const DmxAddresses &addresses = kDefaultDmxAddresses)
        : input(kUniverse, addresses, daemon.port())
        , sender(daemon.port())
    {
        input.setLog([this](const QString &line) { log.append(line); });
        QObject::connect(&input, &DmxInput::fixtureChanged,
            [this](const DmxFixtureState &state) { states.append(stateText(state)); });
    }

    // olad up, the universe registered, the sender connected.
    QString start()
    {
        if (const QString failure = daemon.start(); !failure.isEmpty())
            return failure;
        input.start();
        if (!QTest::qWaitFor([this] { return input.isRegistered(); }, 30000))
            return QStringLiteral("the universe was not registered");
        if (!sender.connect())
            return QStringLiteral("the sender cannot reach olad");
        return {};
    }

    // Sends a frame and lets the GUI thread take it once OLA's thread has it: returns the
    // states it emitted.
    QStringList statesOf(const std::vector<quint8> &frame)
    {
        states.clear();
        const quint64 before = input.framesReceived();
        if (!sender.send(kUniverse, frame))
            return {QStringLiteral("not sent")};
        if (!QTest::qWaitFor([&] { return input.framesReceived() > before; }, 30000))
            return {QStringLiteral("not received")};
        QCoreApplication::processEvents();
        return states;
    }

    OlaDaemon daemon;
    DmxInput input;
    OlaSender sender;
    QStringList log;
    QStringList states;
};

} // namespace

class TestRemoteDmx : public QObject
{
    Q_OBJECT

private slots:
    void fixturesInAFrame_data();
    void fixturesInAFrame();
    void framesReachTheFixtures_data();
    void framesReachTheFixtures();
    void onlyTheNewestFrameCounts();
    void registersAgainWhenOladComesBack();
};

void TestRemoteDmx::fixturesInAFrame_data()
{
    QTest::addColumn<QList<int>>("addresses");
    QTest::addColumn<QStringList>("states");
    QTest::newRow("default addresses") << QList<int> {
        1, 5, 9, 13} << QStringList {"1:1,2,3,4", "2:5,6,7,8", "3:9,10,11,12", "4:13,14,15,16"};
    QTest::newRow("own addresses, the last four slots") << QList<int> {509, 1, 100,
        3} << QStringList {"1:253,254,255,0", "2:1,2,3,4", "3:100,101,102,103", "4:3,4,5,6"};
}

// Each slot holds its own number (mod 256).
void TestRemoteDmx::fixturesInAFrame()
{
    QFETCH(QList<int>, addresses);
    QFETCH(QStringList, states);
    DmxFrame frame;
    for (int slot = 1; slot <= kDmxUniverseSize; ++slot)
        frame[std::size_t(slot - 1)] = quint8(slot);
    QStringList found;
    for (const DmxFixtureState &state :
        fixturesIn(frame, {addresses.at(0), addresses.at(1), addresses.at(2), addresses.at(3)}))
        found.append(stateText(state));
    QCOMPARE(found, states);
}

void TestRemoteDmx::framesReachTheFixtures_data()
{
    QTest::addColumn<QList<int>>("addresses");
    // Each frame: its length, then {slot, value} pairs.
    QTest::addColumn<Frames>("frames");
    // The states each frame emits, joined by spaces.
    QTest::addColumn<QStringList>("states");
    const QList<int> defaults = {1, 5, 9, 13};
    QTest::newRow("the first frame: every fixture")
        << defaults << Frames {{512, 1, 255}}
        << QStringList {"1:255,0,0,0 2:0,0,0,0 3:0,0,0,0 4:0,0,0,0"};
    QTest::newRow("then the fixture that changed")
        << defaults << Frames {{512, 1, 255}, {512, 1, 255, 6, 10}, {512, 1, 255, 6, 10, 12, 45}}
        << QStringList {"1:255,0,0,0 2:0,0,0,0 3:0,0,0,0 4:0,0,0,0", "2:0,10,0,0", "3:0,0,0,45"};
    QTest::newRow("two fixtures at once")
        << defaults << Frames {{512}, {512, 1, 10, 13, 20, 16, 200}}
        << QStringList {"1:0,0,0,0 2:0,0,0,0 3:0,0,0,0 4:0,0,0,0", "1:10,0,0,0 4:20,0,0,200"};
    QTest::newRow("the same values, or a slot of no fixture: nothing")
        << defaults << Frames {{512, 1, 5}, {512, 1, 5}, {512, 1, 5, 17, 9, 512, 1}}
        << QStringList {"1:5,0,0,0 2:0,0,0,0 3:0,0,0,0 4:0,0,0,0", "", ""};
    QTest::newRow("own addresses") << QList<int> {100, 1, 509, 20}
                                   << Frames {{512, 100, 1, 101, 2, 102, 3, 103, 4, 1, 9, 512, 7}}
                                   << QStringList {"1:1,2,3,4 2:9,0,0,0 3:0,0,0,7 4:0,0,0,0"};
    QTest::newRow("a short frame leaves the rest at 0")
        << defaults << Frames {{512, 1, 9, 5, 9, 8, 9}, {6, 1, 255, 6, 128}}
        << QStringList {"1:9,0,0,0 2:9,0,0,9 3:0,0,0,0 4:0,0,0,0", "1:255,0,0,0 2:0,128,0,0"};
}

void TestRemoteDmx::framesReachTheFixtures()
{
    QFETCH(QList<int>, addresses);
    QFETCH(Frames, frames);
    QFETCH(QStringList, states);
    DmxRig rig({addresses.at(0), addresses.at(1), addresses.at(2), addresses.at(3)});
    if (const QString failure = rig.start(); !failure.isEmpty())
        QFAIL(qPrintable(failure));
    QStringList emitted;
    for (const QList<int> &frame : frames)
        emitted.append(rig.statesOf(frameOf(frame.mid(1), frame.at(0))).join(' '));
    QCOMPARE(emitted, states);
    // A clean start says nothing.
    QCOMPARE(rig.log, QStringList());
}

// However many frames come while the GUI thread is busy, it sees only the newest.
void TestRemoteDmx::onlyTheNewestFrameCounts()
{
    DmxRig rig;
    if (const QString failure = rig.start(); !failure.isEmpty())
        QFAIL(qPrintable(failure));
    QCOMPARE(rig.statesOf(frameOf({1, 1})),
        QStringList({"1:1,0,0,0", "2:0,0,0,0", "3:0,0,0,0", "4:0,0,0,0"}));

    rig.states.clear();
    const quint64 before = rig.input.framesReceived();
    for (int red = 2; red <= 50; ++red)
        QVERIFY(rig.sender.send(kUniverse, frameOf({1, red, 16, red})));
    QVERIFY(receivedWithoutLoop(rig.input, before + 49));
    QCoreApplication::processEvents();
    QCOMPARE(rig.states, QStringList({"1:50,0,0,0", "4:0,0,0,50"}));
}

void TestRemoteDmx::registersAgainWhenOladComesBack()
{
    OlaDaemon daemon;
    DmxInput input(kUniverse, kDefaultDmxAddresses, daemon.port());
    QStringList log;
    input.setLog([&log](const QString &line) { log.append(line); });
    QStringList states;
    QObject::connect(&input, &DmxInput::fixtureChanged,
        [&states](const DmxFixtureState &state) { states.append(stateText(state)); });
    const QStringList lines = {
        QStringLiteral("DMX: olad does not answer on 127.0.0.1 port %1 (Connection refused); "
                       "universe 7 waits for it")
            .arg(daemon.port()),
        QStringLiteral("DMX: olad is back; universe 7 registered again"),
        QStringLiteral("DMX: olad went away; universe 7 waits for it to come back"),
        QStringLiteral("DMX: olad is back; universe 7 registered again"),
    };
    const auto sendAndSee = [&](quint8 red) {
        OlaSender sender(daemon.port());
        states.clear();
        return sender.connect() && sender.send(kUniverse, frameOf({1, red}))
            && QTest::qWaitFor(
                [&] { return states.contains(QString("1:%1,0,0,0").arg(red)); }, 30000);
    };

    input.start();
    QTRY_COMPARE_WITH_TIMEOUT(log, lines.mid(0, 1), 30000);
    // Tries again while olad is away, without a line each time.
    QTest::qWait(int(2.5 * DmxInput::kRetryInterval.count()));
    QCOMPARE(log, lines.mid(0, 1));

    if (const QString failure = daemon.start(); !failure.isEmpty())
        QFAIL(qPrintable(failure));
    QTRY_VERIFY_WITH_TIMEOUT(input.isRegistered(), 30000);
    QCOMPARE(log, lines.mid(0, 2));
    QVERIFY(sendAndSee(10));

    daemon.kill();
    QTRY_VERIFY_WITH_TIMEOUT(!input.isRegistered(), 30000);
    QCOMPARE(log, lines.mid(0, 3));

    if (const QString failure = daemon.start(); !failure.isEmpty())
        QFAIL(qPrintable(failure));
    QTRY_VERIFY_WITH_TIMEOUT(input.isRegistered(), 30000);
    QCOMPARE(log, lines);
    QVERIFY(sendAndSee(20));
}

QTEST_GUILESS_MAIN(TestRemoteDmx)
#include "tst_remote_dmx.moc"
