// A can's board following its fixture, the follower driven directly on the virtual clock: the
// codes each board gets for the fixture's values (fades, jumps, the mode ranges, two fixtures at
// once), what the can knows of its board after everything else that reaches it (clicks, the
// remote control, typed levels, "Resetear", the PC sequence, a failed send, the port opening),
// what the window shows, and the pacing: on a line that carries 9600 baud, never more than two
// codes wait for it, a newer target replaces an older one at once, and a fade follows frame by
// frame.
#include "cans_rig.h"
#include "com_port.h"
#include "com_port_error.h"
#include "error_box.h"
#include "fixture_follower.h"
#include "flaky_device.h"
#include "light_show.h"
#include "line_speed_device.h"
#include "modal_boxes.h"
#include "serial_device_posix.h"

#include <QtTest>

#include <cerrno>

using namespace std::chrono_literals;

namespace {

// Each frame: its time in ms, the channel, then red, green, blue and the mode.
using Frames = QList<QList<int>>;

// A board's bytes as codes: "700 111".
QString codesText(const QByteArray &bytes)
{
    QStringList codes;
    for (qsizetype at = 0; at < bytes.size(); at += 3)
        codes.append(QString::fromLatin1(bytes.mid(at, 3)));
    return codes.join(' ');
}

fixture::Values valuesOf(const QList<int> &frame)
{
    return {frame.at(2), frame.at(3), frame.at(4), frame.at(5)};
}

// The window over the four channels with a pseudo-terminal board on channels 1 and 2, both
// activated, and a follower on each can.
struct FollowerRig
{
    FollowerRig()
    {
        cans.activateAll();
        for (int number = 1; number <= Channels::kCount; ++number) {
            followers.push_back(std::make_unique<FixtureFollower>(cans.can(number), cans.clock));
        }
    }

    FixtureFollower &follower(int number) { return *followers[std::size_t(number - 1)]; }

    // Plays the frames at their times, then a second more: the codes each board got.
    QStringList codesOf(const Frames &frames)
    {
        cans.takeBytes();
        const auto start = cans.clock.now();
        for (const QList<int> &frame : frames) {
            cans.clock.advanceTo(start + std::chrono::milliseconds(frame.at(0)));
            follower(frame.at(1)).follow(valuesOf(frame));
        }
        cans.clock.advanceBy(1s);
        const QList<QByteArray> bytes = cans.takeBytes();
        return {codesText(bytes[0]), codesText(bytes[1])};
    }

    CansRig cans {2};
    std::vector<std::unique_ptr<FixtureFollower>> followers;
};

// The firmware's own levels after the codes: the board as it is.
fixture::Levels boardAfter(const QByteArray &bytes)
{
    LightShow board;
    for (qsizetype at = 0; at + 3 <= bytes.size(); at += 3) {
        for (const CommandCode &code : kCommandCodes) {
            if (bytes.mid(at, 3) == code.digits)
                board.apply(code.command, 0);
        }
    }
    return {board.levels().red, board.levels().green, board.levels().blue};
}

// Channel 1 on a line that carries 9600 baud on the virtual clock, activated ("Activar" and its
// tick), and its follower.
struct LineRig
{
    explicit LineRig(bool restartsWhenOpened = false)
        : device(new LineSpeedDevice(clock, restartsWhenOpened))
        , channels(clock, std::unique_ptr<serial::Device>(device),
              [] { return std::make_unique<serial::PosixDevice>(); })
        , follower(channels.can(1), clock)
    {
        channels.can(1).port().setPortName(QStringLiteral("line"));
        channels.press(Control::Activate);
        clock.advanceBy(100ms);
    }

    VirtualScheduler clock;
    LineSpeedDevice *device; // owned by channel 1's port
    Channels channels;
    FixtureFollower follower;
};

QString levelsText(const fixture::Levels &levels)
{
    return QStringLiteral("%1,%2,%3").arg(levels[0]).arg(levels[1]).arg(levels[2]);
}

} // namespace

class TestFixtureFollower : public QObject
{
    Q_OBJECT

private slots:
    void codesOfFrames_data();
    void codesOfFrames();
    void modeRanges_data();
    void modeRanges();
    void aModeCodeGoesAgainAfterSomeoneElses();
    void someoneElsesCodeWinsUntilTheNextChange_data();
    void someoneElsesCodeWinsUntilTheNextChange();
    void aClickWhileCodesAreToGoStopsThem();
    void thePcSequencesPresetsAreKnown();
    void followsOnlyAnActivatedOpenLink();
    void aPortThatOpensAgainIsAnchored();
    void aFailedSendForgetsTheBoardAndBoxesOncePerRun();
    void noTimerLeftIsSaid();
    void theWindowShowsWhatTheFixtureDoes();
    void aNewerTargetReplacesTheOlderAtOnce();
    void neverMoreThanTwoCodesWaitForTheLine();
    void aFadeFollowsFrameByFrame();
    void codesHeldWhileTheBoardStartsGoAtLineSpeed();
    void aLineThatTakesNothingHoldsTheCodesBack();
};

void TestFixtureFollower::codesOfFrames_data()
{
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QStringList>("codes"); // board 1's, board 2's

    // "Activar" leaves each board black, known.
    QTest::newRow("after Activar the board is known: a step")
        << Frames {{0, 1, 5, 0, 0, 0}} << QStringList {"111", ""};
    QTest::newRow("black again: nothing") << Frames {{0, 1, 0, 0, 0, 0}} << QStringList {"", ""};
    QTest::newRow("a fade from where the codes left the board") << Frames {{0, 1, 3, 0, 0, 0},
        {23, 1, 10, 2, 0, 0}, {45, 1, 10, 7, 0, 0},
        {68, 1, 7, 9, 1, 0}} << QStringList {"111 111 222 444 222", ""};
    QTest::newRow("DMX values to the nearest board level")
        << Frames {{0, 1, 2, 253, 8, 0}} << QStringList {"800 333 333", ""};
    QTest::newRow("a jump takes a preset where that is shorter")
        << Frames {{0, 1, 255, 250, 0, 0}, {50, 1, 10, 0, 0, 0}, {100, 1, 0, 0, 240, 0}}
        << QStringList {"150 555 700 111 111 850 666 666 666", ""};
    QTest::newRow("two fixtures at once, each on its own board") << Frames {{0, 1, 255, 0, 0, 0},
        {0, 2, 0, 0, 255, 0}, {30, 2, 0, 0, 250, 0},
        {30, 1, 250, 0, 5, 0}} << QStringList {"750 444 333", "850 666"};
    QTest::newRow("channels 3 and 4 have no board: nothing goes anywhere")
        << Frames {{0, 3, 255, 0, 0, 0}, {0, 4, 0, 0, 0, 200}} << QStringList {"", ""};
}

void TestFixtureFollower::codesOfFrames()
{
    QFETCH(Frames, frames);
    QFETCH(QStringList, codes);
    FollowerRig rig;
    ModalBoxes boxes;
    QCOMPARE(rig.codesOf(frames), codes);
    QCOMPARE(boxes.texts(), QStringList());
}

void TestFixtureFollower::modeRanges_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("codes");
    const QString back = "700 111 111";
    QTest::newRow("levels up to 39")
        << 39 << QString("111") + QString(" 111").repeated(17) + " " + back;
    QTest::newRow("sequence 1 from 40") << 40 << "130 " + back;
    QTest::newRow("sequence 1 up to 79") << 79 << "130 " + back;
    QTest::newRow("sequence 2") << 80 << "135 " + back;
    QTest::newRow("sequence 3") << 159 << "140 " + back;
    QTest::newRow("sequence 4") << 160 << "142 " + back;
    QTest::newRow("audio rhythm") << 239 << "888 " + back;
    QTest::newRow("reset from 240") << 240 << "999 " + back;
    QTest::newRow("reset at the top") << 255 << "999 " + back;
}

// Entering a range sends its code once, whatever red, green and blue and the mode channel do
// while it stays in the range; back in the levels range a preset anchors the board that the code
// left unknown.
void TestFixtureFollower::modeRanges()
{
    QFETCH(int, mode);
    QFETCH(QString, codes);
    const fixture::ModeRange &range = fixture::modeRangeAt(mode);
    const int other = mode == range.lowest ? range.highest : range.lowest;
    FollowerRig rig;
    QCOMPARE(rig.codesOf({{0, 1, 0, 0, 0, mode}, {30, 1, 90, 0, 0, mode}, {90, 1, 90, 0, 0, other},
                 {120, 1, 10, 0, 0, 0}}),
        QStringList({codes, ""}));
}

// A click between two frames of a mode range: the board may no longer run the mode, so the next
// change sends its code again.
void TestFixtureFollower::aModeCodeGoesAgainAfterSomeoneElses()
{
    FollowerRig rig;
    QCOMPARE(rig.codesOf({{0, 1, 10, 0, 0, 90}, {30, 1, 10, 0, 0, 91}}), QStringList({"135", ""}));
    rig.cans.ui.presetRedButton->click();
    QCOMPARE(rig.codesOf({{0, 1, 10, 0, 0, 92}}), QStringList({"135", ""}));
}

void TestFixtureFollower::someoneElsesCodeWinsUntilTheNextChange_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("actionCodes");
    // The codes for the fixture's next change, to 20, 0, 0.
    QTest::addColumn<QString>("nextCodes");
    QTest::newRow("a click on a preset: its levels are known") << "click green"
                                                               << "800"
                                                               << "700 111 111 111 111";
    QTest::newRow("a step of the remote control: known") << "remote red up"
                                                         << "111"
                                                         << "111";
    QTest::newRow("a typed level: unknown until a preset") << "type red 15"
                                                           << ""
                                                           << "700 111 111 111 111";
    QTest::newRow("a step from a typed level: unknown") << "type red 15, step up"
                                                        << "111"
                                                        << "700 111 111 111 111";
    QTest::newRow("Resetear: unknown") << "reset"
                                       << "999"
                                       << "700 111 111 111 111";
    QTest::newRow("the audio rhythm: unknown") << "audio"
                                               << "888"
                                               << "700 111 111 111 111";
}

// The fixture has brought the board to 10, 0, 0; then someone else sends it a code. The same
// values again (a frame of another fixture changed) send nothing; the next change goes on from
// what the can knows of its board.
void TestFixtureFollower::someoneElsesCodeWinsUntilTheNextChange()
{
    QFETCH(QString, action);
    QFETCH(QString, actionCodes);
    QFETCH(QString, nextCodes);
    FollowerRig rig;
    QCOMPARE(rig.codesOf({{0, 1, 10, 0, 0, 0}}), QStringList({"111 111", ""}));

    ModalBoxes boxes;
    if (action == "click green") {
        rig.cans.ui.presetGreenButton->click();
    } else if (action == "remote red up") {
        ErrorBox::guard([&] { rig.cans.channels->pressOn(1, Control::RedUp); });
    } else if (action.startsWith("type red 15")) {
        rig.cans.ui.redLevelEdit->setText("15");
        if (action.endsWith("step up"))
            rig.cans.ui.redUpButton->click();
    } else if (action == "reset") {
        rig.cans.ui.resetButton->click();
    } else if (action == "audio") {
        rig.cans.ui.audioRhythmButton->click();
    }
    QCOMPARE(codesText(rig.cans.takeBytes()[0]), actionCodes);
    // A typed level sends nothing: nothing to win.
    QCOMPARE(rig.follower(1).isFollowing(), actionCodes.isEmpty());

    QCOMPARE(rig.codesOf({{0, 1, 10, 0, 0, 0}}), QStringList({"", ""}));
    QCOMPARE(rig.codesOf({{0, 1, 20, 0, 0, 0}}), QStringList({nextCodes, ""}));
    QCOMPARE(rig.cans.can(1).boardLevels(), std::optional(fixture::Levels {20, 0, 0}));
    QCOMPARE(boxes.texts(), QStringList());
}

// A click while the fixture's codes are still going: the click's code is the last.
void TestFixtureFollower::aClickWhileCodesAreToGoStopsThem()
{
    FollowerRig rig;
    rig.cans.takeBytes();
    rig.follower(1).follow({125, 0, 0, 0});
    rig.cans.clock.advanceBy(5ms);
    QCOMPARE(codesText(rig.cans.takeBytes()[0]), QString("111 111 111"));
    rig.cans.ui.presetGreenButton->click();
    rig.cans.clock.advanceBy(1s);
    QCOMPARE(codesText(rig.cans.takeBytes()[0]), QString("800"));
}

// Each tick of the PC sequence is someone else's preset: the board's levels are its, and the
// fixture's next change goes on from them.
void TestFixtureFollower::thePcSequencesPresetsAreKnown()
{
    FollowerRig rig;
    QCOMPARE(rig.codesOf({{0, 1, 10, 0, 0, 0}}), QStringList({"111 111", ""}));
    rig.cans.ui.pcSequenceButton->click();
    rig.cans.clock.advanceBy(1650ms);
    QCOMPARE(codesText(rig.cans.takeBytes()[0]), QString("700 700 750"));
    QCOMPARE(rig.cans.can(1).boardLevels(), std::optional(fixture::Levels {255, 0, 0}));
    QVERIFY(!rig.follower(1).isFollowing());
    rig.follower(1).follow({250, 0, 0, 0});
    QCOMPARE(codesText(rig.cans.takeBytes()[0]), QString("444"));
}

// Before "Activar" the fixture sends nothing; "Activar" opens the port, and its tick's black
// comes first: the fixture's codes follow from there at once.
void TestFixtureFollower::followsOnlyAnActivatedOpenLink()
{
    CansRig cans(1);
    FixtureFollower follower(cans.can(1), cans.clock);
    follower.follow({10, 0, 0, 0});
    cans.clock.advanceBy(1s);
    QCOMPARE(cans.board(1).takeBytes(), QByteArray());

    cans.ui.activateButton->click();
    cans.clock.advanceBy(99ms);
    QCOMPARE(cans.board(1).takeBytes(), QByteArray());
    cans.clock.advanceBy(1ms);
    QByteArray bytes = cans.board(1).takeBytes();
    QVERIFY(bytes.startsWith("700"));
    cans.clock.advanceBy(100ms);
    QCOMPARE(codesText(bytes + cans.board(1).takeBytes()), QString("700 111 111"));

    // Closed: nothing goes; opened by "Activar" again: black, then the fixture.
    cans.can(1).port().close();
    follower.follow({10, 5, 0, 0});
    cans.clock.advanceBy(1s);
    QCOMPARE(cans.board(1).takeBytes(), QByteArray());
    cans.ui.activateButton->click();
    cans.clock.advanceBy(200ms);
    QCOMPARE(codesText(cans.board(1).takeBytes()), QString("700 111 111 222"));
}

// The port dialog moving an open link to another board: the new board is not known, and is
// anchored by a preset without waiting for the fixture's next change.
void TestFixtureFollower::aPortThatOpensAgainIsAnchored()
{
    FollowerRig rig;
    QCOMPARE(rig.codesOf({{0, 1, 10, 0, 0, 0}}), QStringList({"111 111", ""}));
    PtyController other;
    rig.cans.can(1).port().setPortName(other.path());
    QCOMPARE(rig.cans.can(1).boardLevels(), std::nullopt);
    rig.cans.clock.advanceBy(1s);
    QCOMPARE(codesText(other.takeBytes()), QString("700 111 111"));
}

// A send that fails leaves the board unknown and ends the following until the fixture's next
// change; its failure is boxed once per run, and the next code that goes through ends the run.
void TestFixtureFollower::aFailedSendForgetsTheBoardAndBoxesOncePerRun()
{
    VirtualScheduler clock;
    PtyController board;
    auto *device = new FlakyDevice;
    Channels channels(clock, std::unique_ptr<serial::Device>(device));
    channels.can(1).port().setPortName(board.path());
    channels.press(Control::Activate);
    clock.advanceBy(100ms);
    FixtureFollower follower(channels.can(1), clock);
    follower.follow({10, 0, 0, 0});
    clock.advanceBy(100ms);
    QCOMPARE(codesText(board.takeBytes()), QString("700 111 111"));

    ModalBoxes boxes;
    device->failOn(serial::Operation::Write, EIO);
    follower.follow({20, 0, 0, 0});
    QCOMPARE(boxes.texts(),
        QStringList(ErrorBox::textFor(ComPortError(serial::Operation::Write, EIO).message())));
    QVERIFY(!follower.isFollowing());
    QCOMPARE(channels.can(1).boardLevels(), std::nullopt);
    follower.follow({30, 0, 0, 0});
    follower.follow({40, 0, 0, 0});
    clock.advanceBy(100ms);
    QCOMPARE(boxes.texts().size(), 1);

    device->recover();
    follower.follow({15, 0, 0, 0});
    clock.advanceBy(100ms);
    QCOMPARE(codesText(board.takeBytes()), QString("700 111 111 111"));
    device->failOn(serial::Operation::Write, EIO);
    follower.follow({20, 0, 0, 0});
    QCOMPARE(boxes.texts().size(), 2);
    QCOMPARE(board.takeBytes(), QByteArray());
}

// Codes that must wait for the line and find no timer to wait with: said in a box, once.
void TestFixtureFollower::noTimerLeftIsSaid()
{
    FollowerRig rig;
    ModalBoxes boxes;
    rig.cans.clock.setExhausted(true);
    rig.follower(1).follow({20, 0, 0, 0});
    rig.follower(1).follow({25, 0, 0, 0});
    QCOMPARE(boxes.texts(), QStringList("Not enough timers available."));
    rig.cans.clock.setExhausted(false);
    rig.follower(1).follow({30, 0, 0, 0});
    rig.cans.clock.advanceBy(1s);
    QCOMPARE(rig.cans.can(1).boardLevels(), std::optional(fixture::Levels {30, 0, 0}));
}

// The levels, "Color Resultante" and the picture follow the fixture, for the shown channel and
// for the other one.
void TestFixtureFollower::theWindowShowsWhatTheFixtureDoes()
{
    FollowerRig rig;
    rig.codesOf({{0, 1, 255, 100, 0, 0}, {0, 2, 0, 20, 255, 0}});
    const WindowControls &ui = rig.cans.ui;
    QCOMPARE(ui.redLevelEdit->text(), QString("255"));
    QCOMPARE(ui.greenLevelEdit->text(), QString("100"));
    QCOMPARE(ui.blueLevelEdit->text(), QString("0"));
    QCOMPARE(ui.mixPanel->color(), QColor(255, 100, 0));
    QCOMPARE(ui.channelPicture1->band(), QColor(255, 100, 0));
    QCOMPARE(ui.channelPicture2->band(), QColor(0, 20, 255));

    rig.cans.channels->show(2);
    QCOMPARE(ui.greenLevelEdit->text(), QString("20"));
    QCOMPARE(ui.mixPanel->color(), QColor(0, 20, 255));
}

// A far target, then after 10 ms black: what went for the far one stays, and black goes next,
// by its preset; nothing more goes toward the far one.
void TestFixtureFollower::aNewerTargetReplacesTheOlderAtOnce()
{
    LineRig rig;
    const std::size_t before = rig.device->codes().size();
    rig.follower.follow({125, 0, 0, 0});
    rig.clock.advanceBy(10ms);
    rig.follower.follow({0, 0, 0, 0});
    const std::size_t sentForTheFar = rig.device->codes().size() - before;
    rig.clock.advanceBy(1s);
    QVERIFY(sentForTheFar >= 2 && sentForTheFar <= 6);
    QCOMPARE(rig.device->codes().size(), before + sentForTheFar + 1);
    QCOMPARE(rig.device->codes().back().digits, QByteArray("700"));
    QCOMPARE(rig.channels.can(1).boardLevels(), std::optional(fixture::Levels {0, 0, 0}));
}

// Targets that change every millisecond, each far from the board: whatever the follower sends,
// at most two codes and the timers' slack wait for the line, and the board ends at the newest.
void TestFixtureFollower::neverMoreThanTwoCodesWaitForTheLine()
{
    LineRig rig;
    const auto bound = 2 * rig.follower.codeTime() + FixtureFollower::kTimerSlack;
    for (int ms = 0; ms < 500; ++ms) {
        rig.follower.follow({(ms * 37) % 256, (ms * 91) % 256, (ms * 13) % 256, 0});
        rig.clock.advanceBy(1ms);
    }
    rig.follower.follow({100, 200, 50, 0});
    rig.clock.advanceBy(1s);
    QVERIFY2(rig.device->longestWait() <= bound,
        qPrintable(QStringLiteral("%1 us waited").arg(rig.device->longestWait().count())));
    QVERIFY(rig.device->codes().size() > 100);
    QCOMPARE(
        levelsText(boardAfter(rig.device->arrivedBy(rig.clock.time()))), QString("100,200,50"));
}

// A fade from black to white in 2 s at 44 frames a second: by each next frame the board shows
// the frame before, and each frame's levels reach the board within a few milliseconds of it.
void TestFixtureFollower::aFadeFollowsFrameByFrame()
{
    LineRig rig;
    constexpr int kFrames = 88;
    const auto start = rig.clock.now();
    const auto frameTime
        = [start](int frame) { return start + std::chrono::milliseconds(frame * 1000 / 44); };
    std::chrono::microseconds longestLag {0};
    for (int frame = 0; frame <= kFrames; ++frame) {
        rig.clock.advanceTo(frameTime(frame));
        const int value = (255 * frame + kFrames / 2) / kFrames;
        rig.follower.follow({value, value, value, 0});
        rig.clock.advanceTo(frameTime(frame + 1) - 1ms);
        const int level = fixture::nearestBoardLevel(value);
        const fixture::Levels wanted {level, level, level};
        const std::vector<LineSpeedDevice::Code> &codes = rig.device->codes();
        QVERIFY2(boardAfter(rig.device->arrivedBy(rig.clock.time())) == wanted,
            qPrintable(QStringLiteral("frame %1: %2 on the board, %3 wanted")
                           .arg(frame)
                           .arg(levelsText(boardAfter(rig.device->arrivedBy(rig.clock.time()))),
                               levelsText(wanted))));
        if (!codes.empty() && codes.back().arrival > frameTime(frame))
            longestLag = std::max(longestLag, codes.back().arrival - frameTime(frame));
    }
    QCOMPARE(rig.device->codes().back().digits, QByteArray("900"));
    // Three steps, one per level, are the most a frame of this fade needs: 9.4 ms of line.
    QVERIFY2(longestLag <= 3 * rig.follower.codeTime() + FixtureFollower::kTimerSlack,
        qPrintable(QStringLiteral("%1 us").arg(longestLag.count())));
}

// A board that restarts when its port opens: the port holds the codes until it has started (here
// the longest wait, as it never greets); then what was held and what follows keep to two codes
// waiting for the line, and the board ends at the fixture's newest values.
void TestFixtureFollower::codesHeldWhileTheBoardStartsGoAtLineSpeed()
{
    LineRig rig(true);
    QVERIFY(rig.channels.can(1).port().isStarting());
    rig.follower.follow({200, 100, 0, 0});
    rig.clock.advanceBy(1ms);
    rig.follower.follow({0, 100, 200, 0});
    // Only the activation's black waits in the output: the follower's codes wait their turn.
    QCOMPARE(rig.channels.can(1).port().bytesWaiting(), qint64(kCommandCodeLength));
    rig.clock.advanceTo(serial::kLongestBoardStart + 1s);
    QVERIFY(!rig.channels.can(1).port().isStarting());
    QVERIFY2(
        rig.device->longestWait() <= 2 * rig.follower.codeTime() + FixtureFollower::kTimerSlack,
        qPrintable(QStringLiteral("%1 us waited").arg(rig.device->longestWait().count())));
    QCOMPARE(levelsText(boardAfter(rig.device->arrivedBy(rig.clock.time()))), QString("0,100,200"));
}

// A line that takes nothing (its reader stopped): the output holds at most the one code it
// could not hand over, and the fixture's newest values go once the line takes again.
void TestFixtureFollower::aLineThatTakesNothingHoldsTheCodesBack()
{
    FollowerRig rig;
    PtyController &board = rig.cans.board(1);
    ComPort &port = rig.cans.can(1).port();
    board.stopReading();
    qint64 mostWaiting = 0;
    connect(&port, &ComPort::bytesWritten, this,
        [&] { mostWaiting = std::max(mostWaiting, port.bytesWaiting()); });
    for (int value = 0; value <= 255; value += 5) {
        rig.follower(1).follow({value, 0, 255 - value, 0});
        rig.cans.clock.advanceBy(10ms);
        mostWaiting = std::max(mostWaiting, port.bytesWaiting());
    }
    QVERIFY(port.bytesWaiting() > 0);
    QCOMPARE(mostWaiting, qint64(kCommandCodeLength));

    // The reader takes again: the output moves on the event loop, the codes on the clock.
    QByteArray bytes;
    for (int turn = 0; turn < 10000 && rig.cans.can(1).boardLevels() != fixture::Levels {255, 0, 0};
         ++turn) {
        bytes += board.takeBytes();
        QCoreApplication::processEvents();
        rig.cans.clock.advanceBy(1ms);
        mostWaiting = std::max(mostWaiting, port.bytesWaiting());
    }
    bytes += board.takeBytes();
    QCOMPARE(port.bytesWaiting(), 0);
    // The filler that stopped the reader, then the fixture's codes.
    bytes.removeIf([](char byte) { return byte == '.'; });
    QVERIFY(bytes.startsWith("850"));
    QCOMPARE(levelsText(boardAfter(bytes)), QString("255,0,0"));
    QCOMPARE(mostWaiting, qint64(kCommandCodeLength));
}

QTEST_MAIN(TestFixtureFollower)
#include "tst_fixture_follower.moc"
