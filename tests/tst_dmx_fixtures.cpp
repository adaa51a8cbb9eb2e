// DMX end to end, as the program wires it: frames sent into a universe through an olad of the
// test's own reach the right boards as the right codes (fades, jumps, the mode ranges, two
// fixtures at once, slots of no board), the window shows what the fixture does and a click wins
// until the fixture's next change, and olad killed and started again costs the mouse nothing.
// The channels run on Qt's own timers, their boards on pseudo-terminals.
#include "channels.h"
#include "com_port.h"
#include "dmx_fixtures.h"
#include "fixture_follower.h"
#include "main_window.h"
#include "modal_boxes.h"
#include "ola_daemon.h"
#include "ola_sender.h"
#include "pty_controller.h"
#include "serial_device_posix.h"
#include "window_controls.h"

#include <QtTest>

namespace {

constexpr unsigned kUniverse = 5;
// Channel 2's fixture where a console patches it in this test.
constexpr int kSecondAddress = 101;

// Each frame: {slot, value, ...}; slots not given are 0.
using Frames = QList<QList<int>>;

std::vector<quint8> frameOf(const QList<int> &slotsAndValues)
{
    std::vector<quint8> frame(kDmxUniverseSize, 0);
    for (int i = 0; i + 1 < slotsAndValues.size(); i += 2)
        frame.at(std::size_t(slotsAndValues.at(i) - 1)) = quint8(slotsAndValues.at(i + 1));
    return frame;
}

QString codesText(const QByteArray &bytes)
{
    QStringList codes;
    for (qsizetype at = 0; at < bytes.size(); at += 3)
        codes.append(QString::fromLatin1(bytes.mid(at, 3)));
    return codes.join(' ');
}

// The program's wiring on two pseudo-terminal boards (channels 1 and 2, activated), the window,
// an olad of the test's own and a console sending to it.
struct DmxRig
{
    DmxRig()
        : channels(Scheduler::qt(), std::make_unique<serial::PosixDevice>(),
            [] { return std::make_unique<serial::PosixDevice>(); })
        , window(channels)
        , ui(window)
        , sender(daemon.port())
    {
        for (int number = 1; number <= 2; ++number)
            channels.can(number).port().setPortName(boards[number - 1].path());
    }

    // olad up, both boards activated (unless not asked), the universe registered, the console
    // connected.
    QString start(bool activate = true)
    {
        if (const QString failure = daemon.start(); !failure.isEmpty())
            return failure;
        if (activate) {
            channels.selectAll();
            channels.press(Control::Activate);
            if (!QTest::qWaitFor([this] { return channels.can(2).isUnlocked(); }, 30000))
                return QStringLiteral("not activated");
            if (bytes() != QStringList({"700", "700"}))
                return QStringLiteral("no black from the activation");
        }
        // The window's clicks go to channel 1 alone.
        channels.show(1);
        RemoteSettings settings;
        settings.dmxUniverse = kUniverse;
        settings.dmxAddresses = {1, kSecondAddress, 9, 13};
        settings.oladPort = daemon.port();
        dmx = std::make_unique<DmxFixtures>(settings, channels);
        dmx->input().setLog([this](const QString &line) { log.append(line); });
        if (!QTest::qWaitFor([this] { return dmx->input().isRegistered(); }, 30000))
            return QStringLiteral("the universe was not registered");
        if (!sender.connect())
            return QStringLiteral("the console cannot reach olad");
        return {};
    }

    // The codes each board has read since the last call.
    QStringList bytes()
    {
        return {codesText(boards[0].takeBytes()), codesText(boards[1].takeBytes())};
    }

    // Waits until the boards have read what is expected (at most 30 s), adding what they read
    // to `read`; false when they have not.
    bool waitFor(QStringList &read, const QStringList &expected)
    {
        return QTest::qWaitFor(
            [&] {
                const QStringList now = bytes();
                for (int board = 0; board < 2; ++board) {
                    if (!now[board].isEmpty())
                        read[board] += (read[board].isEmpty() ? "" : " ") + now[board];
                }
                return read == expected;
            },
            30000);
    }

    // Sends the frame and waits for what the boards are expected to read: see waitFor(). False
    // when the frame could not be sent; what was read says the rest.
    bool send(const QList<int> &frame, QStringList &read, const QStringList &expected)
    {
        if (!sender.send(kUniverse, frameOf(frame)))
            return false;
        (void)waitFor(read, expected);
        return true;
    }

    PtyController boards[2];
    Channels channels;
    MainWindow window;
    WindowControls ui;
    OlaDaemon daemon;
    OlaSender sender;
    std::unique_ptr<DmxFixtures> dmx;
    QStringList log;
};

} // namespace

class TestDmxFixtures : public QObject
{
    Q_OBJECT

private slots:
    void framesReachTheRightBoards_data();
    void framesReachTheRightBoards();
    void theWindowFollowsAndAClickWinsUntilTheNextChange();
    void oladKilledAndStartedAgain();
    void aLinkNotActivatedIsSaidOnce();
};

void TestDmxFixtures::framesReachTheRightBoards_data()
{
    QTest::addColumn<Frames>("frames");
    // After each frame, the codes each board has read since the first.
    QTest::addColumn<QList<QStringList>>("codes");
    QTest::newRow("a fade on channel 1")
        << Frames {{1, 3}, {1, 10, 2, 2}, {1, 10, 2, 7}, {1, 7, 2, 9, 3, 1}}
        << QList<QStringList> {
               {"111", ""}, {"111 111", ""}, {"111 111 222", ""}, {"111 111 222 444 222", ""}};
    QTest::newRow("a jump: a preset first, then steps") << Frames {{1, 255, 2, 250},
        {1, 10}} << QList<QStringList> {{"150 555", ""}, {"150 555 700 111 111", ""}};
    QTest::newRow("the mode ranges: a code once, then levels anchored again")
        << Frames {{4, 45}, {1, 90, 4, 50}, {4, 79}, {4, 200}, {1, 10}}
        << QList<QStringList> {
               {"130", ""}, {"130", ""}, {"130", ""}, {"130 888", ""}, {"130 888 700 111 111", ""}};
    QTest::newRow("two fixtures at once")
        << Frames {{1, 255, kSecondAddress + 2, 255}, {1, 250, kSecondAddress + 2, 250}}
        << QList<QStringList> {{"750", "850"}, {"750 444", "850 666"}};
    QTest::newRow("channel 2 at its own address, and slots of no board")
        << Frames {{5, 255, 9, 255, 13, 255, 100, 9, 105, 9, kSecondAddress + 1, 20}}
        << QList<QStringList> {{"", "222 222 222 222"}};
}

void TestDmxFixtures::framesReachTheRightBoards()
{
    QFETCH(Frames, frames);
    QFETCH(QList<QStringList>, codes);
    DmxRig rig;
    if (const QString failure = rig.start(); !failure.isEmpty())
        QFAIL(qPrintable(failure));
    ModalBoxes boxes;
    QStringList read = {"", ""};
    for (qsizetype frame = 0; frame < frames.size(); ++frame) {
        QVERIFY(rig.send(frames[frame], read, codes[frame]));
        QCOMPARE(read, codes[frame]);
    }
    // Nothing more comes, and the codes were the whole story.
    QTest::qWait(50);
    QCOMPARE(rig.bytes(), QStringList({"", ""}));
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(rig.log, QStringList());
}

// The level boxes, "Color Resultante" and the picture follow channel 1's fixture; a click on a
// preset in between wins until the fixture's next change, which goes on from the preset's levels.
void TestDmxFixtures::theWindowFollowsAndAClickWinsUntilTheNextChange()
{
    DmxRig rig;
    if (const QString failure = rig.start(); !failure.isEmpty())
        QFAIL(qPrintable(failure));
    QStringList read = {"", ""};
    QVERIFY(rig.send({1, 10, 3, 253}, read, {"850 111 111", ""}));
    QVERIFY(rig.send({1, 15, 3, 250}, read, {"850 111 111 111 666", ""}));
    QCOMPARE(read, QStringList({"850 111 111 111 666", ""}));
    QCOMPARE(rig.ui.redLevelEdit->text(), QString("15"));
    QCOMPARE(rig.ui.blueLevelEdit->text(), QString("250"));
    QCOMPARE(rig.ui.mixPanel->color(), QColor(15, 0, 250));
    QCOMPARE(rig.ui.channelPicture1->band(), QColor(15, 0, 250));

    rig.ui.presetGreenButton->click();
    read = {"", ""};
    QVERIFY(rig.waitFor(read, {"800", ""}));
    QCOMPARE(rig.ui.mixPanel->color(), QColor(0, 255, 0));
    read = {"", ""};
    QVERIFY(rig.send({1, 15, 3, 245}, read, {"850 111 111 666 111 666", ""}));
    QCOMPARE(read, QStringList({"850 111 111 666 111 666", ""}));
    QCOMPARE(rig.ui.greenLevelEdit->text(), QString("0"));
    QCOMPARE(rig.ui.blueLevelEdit->text(), QString("245"));
    QCOMPARE(rig.ui.mixPanel->color(), QColor(15, 0, 245));
}

// olad killed: one line, no box, the buttons still send; started again: one line, and the frames
// drive the boards again from what the cans know of them.
void TestDmxFixtures::oladKilledAndStartedAgain()
{
    DmxRig rig;
    if (const QString failure = rig.start(); !failure.isEmpty())
        QFAIL(qPrintable(failure));
    ModalBoxes boxes;
    QStringList read = {"", ""};
    QVERIFY(rig.send({1, 10}, read, {"111 111", ""}));

    rig.daemon.kill();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.dmx->input().isRegistered(), 30000);
    QCOMPARE(rig.log, QStringList("DMX: olad went away; universe 5 waits for it to come back"));
    rig.ui.presetRedButton->click();
    read = {"", ""};
    QVERIFY(rig.waitFor(read, {"750", ""}));

    if (const QString failure = rig.daemon.start(); !failure.isEmpty())
        QFAIL(qPrintable(failure));
    QTRY_VERIFY_WITH_TIMEOUT(rig.dmx->input().isRegistered(), 30000);
    QCOMPARE(rig.log.size(), 2);
    QCOMPARE(rig.log.back(), QString("DMX: olad is back; universe 5 registered again"));
    OlaSender console(rig.daemon.port());
    QVERIFY(console.connect());
    QVERIFY(console.send(kUniverse, frameOf({1, 250, kSecondAddress, 5})));
    read = {"", ""};
    QVERIFY(rig.waitFor(read, {"444", "111"}));
    QCOMPARE(boxes.texts(), QStringList());
}

// A console driving a can whose link is not activated: one line (not one per frame, none for a
// fixture at zero), nothing on the board; "Activar" starts the following from the newest frame.
void TestDmxFixtures::aLinkNotActivatedIsSaidOnce()
{
    DmxRig rig;
    if (const QString failure = rig.start(false); !failure.isEmpty())
        QFAIL(qPrintable(failure));
    ModalBoxes boxes;
    const QStringList line = {
        QStringLiteral("DMX: channel 1 follows its fixture once \"Activar\" has opened its link")};
    QVERIFY(rig.sender.send(kUniverse, frameOf({1, 20})));
    QVERIFY(QTest::qWaitFor([&] { return !rig.log.isEmpty(); }, 30000));
    QVERIFY(rig.sender.send(kUniverse, frameOf({1, 10})));
    QTest::qWait(100);
    QCOMPARE(rig.log, line);
    QCOMPARE(rig.bytes(), QStringList({"", ""}));

    rig.channels.press(Control::Activate);
    QStringList read = {"", ""};
    QVERIFY(rig.waitFor(read, {"700 111 111", ""}));
    QTest::qWait(50);
    QCOMPARE(rig.bytes(), QStringList({"", ""}));
    QCOMPARE(rig.log, line);
    QCOMPARE(boxes.texts(), QStringList());
}

QTEST_MAIN(TestDmxFixtures)
#include "tst_dmx_fixtures.moc"
