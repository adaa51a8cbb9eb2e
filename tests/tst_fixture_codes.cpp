// A can as a DMX fixture: the DMX values rounded to board levels, the fewest codes from what is
// known of the board (checked against every reachable state of the board's own logic), the ties,
// and the mode channel's ranges.
#include "fixture_codes.h"
#include "light_show.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <queue>

using fixture::Levels;

namespace {

// Joins the digits of each code with single spaces, the form every expected string in the rows
// below takes; an empty list gives an empty string.
QString codesText(const std::vector<Command> &codes)
{
    QStringList digits;
    for (Command command : codes)
        digits.append(QString::fromLatin1(commandDigits(command)));
    return digits.join(' ');
}

// Copies an Rgb's three levels into the Levels form that the fixture:: functions take and return,
// so board results compare with them directly.
Levels levelsOf(const Rgb &rgb)
{
    return {rgb.red, rgb.green, rgb.blue};
}

// The board's own logic after the codes.
LightShow boardAfter(LightShow board, const std::vector<Command> &codes)
{
    // Applies the codes in order to the copy taken by value, so the caller's board is left as it
    // was; 0 is passed as apply's second argument for every code.
    for (Command command : codes)
        board.apply(command, 0);
    return board;
}

// A board brought to board levels by a preset and steps.
LightShow boardAt(const Levels &levels)
{
    // Starts from a default LightShow and asks for codes from unknown levels, so the result does
    // not depend on where a default board starts; fewestCodesToEveryBoardState checks that it
    // lands on the levels asked.
    return boardAfter(LightShow(), fixture::levelCodes(std::nullopt, levels));
}

// Six steps, then eight presets: the codes that set levels. They are the search's moves, and in
// levelsAfterACode the list of codes that must give levels.
const std::array<Command, 14> kLevelCommands
    = {Command::RedUp, Command::RedDown, Command::GreenUp, Command::GreenDown, Command::BlueUp,
        Command::BlueDown, Command::Black, Command::Red, Command::Green, Command::Blue,
        Command::White, Command::Fuchsia, Command::Yellow, Command::Aqua};

// Board levels are multiples of 5 from 0 to 255, so 255 / 5 + 1 = 52 per colour and 52 * 52 * 52 =
// 140608 states.
constexpr int kBoardLevelCount = 52;

// A board state's place in a table of all of them.
int indexOf(const Rgb &rgb)
{
    // Red, green and blue as digits of a base-52 number: {5, 10, 255} gives (1 * 52 + 2) * 52 + 51
    // = 2859. A level that is not a multiple of 5 is floored by the division.
    return (rgb.red / 5 * kBoardLevelCount + rgb.green / 5) * kBoardLevelCount + rgb.blue / 5;
}

Levels levelsAt(int index)
{
    // Inverse of indexOf: 2859 / 52 / 52 = 1 gives red 5, 2859 / 52 = 54 and 54 % 52 = 2 gives
    // green 10, 2859 % 52 = 51 gives blue 255.
    return {index / kBoardLevelCount / kBoardLevelCount * 5,
        index / kBoardLevelCount % kBoardLevelCount * 5, index % kBoardLevelCount * 5};
}

// The fewest presets and steps to every state the board's logic can reach from the given
// boards (each at the given distance), by breadth-first search; -1 for a state not reached.
std::vector<int> distancesFrom(const std::vector<std::pair<LightShow, int>> &starts)
{
    // -1 marks a state not yet reached; states are keyed by levels alone, so two boards with equal
    // levels count as one.
    std::vector<int> distance(kBoardLevelCount * kBoardLevelCount * kBoardLevelCount, -1);
    std::queue<LightShow> queue;
    for (const auto &[board, count] : starts) {
        // A start whose levels are already set keeps the first count; breadth-first order yields
        // the fewest codes only when all starts share one count, as both uses here do (0 once, or
        // 1 for each preset).
        if (distance[indexOf(board.levels())] < 0) {
            distance[indexOf(board.levels())] = count;
            queue.push(board);
        }
    }
    while (!queue.empty()) {
        const LightShow board = queue.front();
        queue.pop();
        // Each state comes off the queue in order of distance, so the first time a state is set is
        // by the fewest codes; a code that leaves the levels unchanged or reaches a state already
        // set is not queued.
        const int next = distance[indexOf(board.levels())] + 1;
        for (Command command : kLevelCommands) {
            LightShow moved = board;
            moved.apply(command, 0);
            if (distance[indexOf(moved.levels())] < 0) {
                distance[indexOf(moved.levels())] = next;
                queue.push(moved);
            }
        }
    }
    return distance;
}

} // namespace

// Lets std::optional<Levels> be a test data column, so a row can give known levels or none.
Q_DECLARE_METATYPE(std::optional<Levels>)

class TestFixtureCodes : public QObject
{
    Q_OBJECT

private slots:
    void roundsToBoardLevels_data();
    void roundsToBoardLevels();
    void levelCodes_data();
    void levelCodes();
    void fewestCodesToEveryBoardState_data();
    void fewestCodesToEveryBoardState();
    void levelsAfterACode_data();
    void levelsAfterACode();
    void modeRanges_data();
    void modeRanges();
    void modeRangesCoverEveryValue();
    void framesOfAFixture_data();
    void framesOfAFixture();
    void qlcFixtureHasTheChannelsAndRanges();
};

void TestFixtureCodes::roundsToBoardLevels_data()
{
    QTest::addColumn<int>("dmx");
    QTest::addColumn<int>("level");
    // A board level is the nearest multiple of 5: 127 is 2 from 125 and 3 from 130, and 128 is the
    // other way round; values below 0 or above 255 go to the nearer end.
    const std::pair<int, int> rows[] = {{0, 0}, {2, 0}, {3, 5}, {7, 5}, {8, 10}, {127, 125},
        {128, 130}, {250, 250}, {252, 250}, {253, 255}, {255, 255}, {-4, 0}, {300, 255}};
    for (const auto &[dmx, level] : rows)
        QTest::addRow("%d", dmx) << dmx << level;
}

void TestFixtureCodes::roundsToBoardLevels()
{
    QFETCH(int, dmx);
    QFETCH(int, level);
    QCOMPARE(fixture::nearestBoardLevel(dmx), level);
}

void TestFixtureCodes::levelCodes_data()
{
    QTest::addColumn<std::optional<Levels>>("known");
    QTest::addColumn<Levels>("target");
    QTest::addColumn<QString>("codes");
    const auto row
        = [](const char *name, std::optional<Levels> known, Levels target, const char *codes) {
              QTest::newRow(name) << known << target << QString::fromLatin1(codes);
          };
    // An empty optional: the board's levels are not known, so the codes cannot count on any step.
    const std::optional<Levels> unknown;
    row("already there", Levels {0, 0, 0}, {0, 0, 0}, "");
    // The target is rounded first: {12, 2, 251} becomes {10, 0, 250}, where the board already is,
    // so nothing is sent.
    row("rounds to where it is", Levels {10, 0, 250}, {12, 2, 251}, "");
    row("one step", Levels {0, 0, 0}, {5, 0, 0}, "111");
    row("one step for a DMX value rounded up", Levels {0, 0, 0}, {0, 0, 3}, "333");
    row("steps down", Levels {20, 20, 20}, {10, 20, 15}, "444 444 666");
    row("farthest first, red before green before blue", Levels {0, 0, 0}, {10, 5, 10},
        "111 333 111 222 333");
    // Stepping red up from 0 to 250 would take 50 codes; the preset 750 and one 444 step down take
    // two.
    row("a preset when shorter", Levels {0, 0, 0}, {250, 0, 0}, "750 444");
    row("a preset alone", Levels {100, 100, 100}, {255, 255, 0}, "150");
    // 255 is reached here by a preset rather than by a step up from 250.
    row("255 only through a preset", Levels {250, 250, 250}, {255, 255, 255}, "900");
    row("255 kept by the preset that sets it", Levels {250, 250, 0}, {255, 250, 0}, "150 555");
    row("down from 255", Levels {255, 255, 255}, {250, 255, 255}, "444");
    // On an equal count a step is chosen over a preset; a preset wins only when it takes fewer
    // codes, as in "one preset beats two steps".
    row("tie of one: the step", Levels {5, 0, 0}, {0, 0, 0}, "444");
    row("tie of two: the steps", Levels {5, 0, 0}, {0, 5, 0}, "444 222");
    row("one preset beats two steps", Levels {5, 5, 0}, {0, 0, 0}, "700");
    row("unknown: anchors even at black", unknown, {0, 0, 0}, "700");
    // From unknown levels each colour is reached from whichever preset end, 0 or 255, is nearer:
    // red from 255 by two steps down, green from 0 by two steps up.
    row("unknown: the nearer end of each level", unknown, {245, 10, 0}, "750 444 222 444 222");
    row("unknown: white", unknown, {255, 254, 253}, "900");
    // Known levels off the board's grid, or above 255, are treated as unknown, so a preset anchors
    // the board again.
    row("a level no board holds is unknown", Levels {3, 0, 0}, {0, 0, 0}, "700");
    row("a level above 255 is unknown", Levels {300, 0, 0}, {255, 0, 0}, "750");
}

void TestFixtureCodes::levelCodes()
{
    QFETCH(std::optional<Levels>, known);
    QFETCH(Levels, target);
    QFETCH(QString, codes);
    QCOMPARE(codesText(fixture::levelCodes(known, target)), codes);
}

void TestFixtureCodes::fewestCodesToEveryBoardState_data()
{
    QTest::addColumn<std::optional<Levels>>("known");
    // Unknown levels, plus five known starts spread over the corners and the middle of the level
    // space.
    QTest::newRow("unknown") << std::optional<Levels>();
    for (const Levels &levels : {Levels {0, 0, 0}, Levels {255, 255, 255}, Levels {125, 130, 250},
             Levels {5, 250, 255}, Levels {255, 0, 120}})
        QTest::addRow("%d,%d,%d", levels[0], levels[1], levels[2]) << std::optional(levels);
}

// Every board state the board's own logic can reach is reached, in exactly as few codes as a
// search over all presets and steps takes; from unknown levels, whatever the board held.
void TestFixtureCodes::fewestCodesToEveryBoardState()
{
    QFETCH(std::optional<Levels>, known);
    std::vector<std::pair<LightShow, int>> starts;
    std::vector<LightShow> boards;
    if (known) {
        starts.emplace_back(boardAt(*known), 0);
        // Checks that boardAt really holds the levels asked for, so the search starts where
        // levelCodes believes the board is.
        QCOMPARE(levelsOf(starts.front().first.levels()), *known);
        boards.push_back(starts.front().first);
    } else {
        // Unknown levels: no steps can be counted on, the first code must be a preset.
        for (Command preset : {Command::Black, Command::Red, Command::Green, Command::Blue,
                 Command::White, Command::Fuchsia, Command::Yellow, Command::Aqua})
            starts.emplace_back(boardAfter(LightShow(), {preset}), 1);
        // From unknown levels the codes must land on the target whatever the board held, so three
        // different boards are tried: a default one, one at mixed levels and one at white.
        boards = {LightShow(), boardAt({35, 240, 5}), boardAt({255, 255, 255})};
    }
    const std::vector<int> distance = distancesFrom(starts);
    // Every one of the 140608 states must be reachable, so no target below is skipped as -1.
    QVERIFY(std::find(distance.begin(), distance.end(), -1) == distance.end());

    for (int index = 0; index < int(distance.size()); ++index) {
        const Levels target = levelsAt(index);
        const int fewest = distance[index];
        // Each state is checked twice: the number of codes must equal the search's fewest, and the
        // codes applied to each board must end exactly on the target.
        const std::vector<Command> codes = fixture::levelCodes(known, target);
        if (int(codes.size()) != fewest) {
            QFAIL(qPrintable(QString("to %1,%2,%3: %4 codes (%5), fewest %6")
                                 .arg(target[0])
                                 .arg(target[1])
                                 .arg(target[2])
                                 .arg(codes.size())
                                 .arg(codesText(codes))
                                 .arg(fewest)));
        }
        for (const LightShow &board : boards) {
            if (levelsOf(boardAfter(board, codes).levels()) != target)
                QFAIL(qPrintable(QString("%1 misses its target").arg(codesText(codes))));
        }
    }
}

void TestFixtureCodes::levelsAfterACode_data()
{
    QTest::addColumn<Levels>("levels");
    for (const Levels &levels : {Levels {0, 0, 0}, Levels {5, 245, 250}, Levels {255, 250, 10}})
        QTest::addRow("%d,%d,%d", levels[0], levels[1], levels[2]) << levels;
}

// As the board's own logic has them, for every code.
void TestFixtureCodes::levelsAfterACode()
{
    QFETCH(Levels, levels);
    // For each code there is: only the 14 level codes may give levels, and those must match what
    // the board's own logic does from the same levels.
    for (const CommandCode &code : kCommandCodes) {
        const std::optional<Levels> after = fixture::levelsAfter(levels, code.command);
        const bool setsLevels
            = std::find(kLevelCommands.begin(), kLevelCommands.end(), code.command)
            != kLevelCommands.end();
        QVERIFY2(after.has_value() == setsLevels, code.digits);
        // Relies on the enum placing the presets from Black onward, after the steps, so >= Black
        // picks out the eight presets among the level codes.
        if (setsLevels) {
            QCOMPARE(*after, levelsOf(boardAfter(boardAt(levels), {code.command}).levels()));
            // Only a preset tells where unknown levels go.
            QCOMPARE(fixture::levelsAfter(std::nullopt, code.command).has_value(),
                code.command >= Command::Black);
        }
    }
}

void TestFixtureCodes::modeRanges_data()
{
    QTest::addColumn<int>("dmx");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("code");
    const auto row = [](int dmx, fixture::Mode mode, const char *code) {
        QTest::addRow("%d", dmx) << dmx << int(mode) << QString::fromLatin1(code);
    };
    using fixture::Mode;
    // Seven ranges: six of 40 values and a last one from 240 to 255. Both ends of each range are
    // checked, and the levels range carries no code.
    row(0, Mode::Levels, "");
    row(39, Mode::Levels, "");
    row(40, Mode::Sequence1, "130");
    row(79, Mode::Sequence1, "130");
    row(80, Mode::Sequence2, "135");
    row(119, Mode::Sequence2, "135");
    row(120, Mode::Sequence3, "140");
    row(159, Mode::Sequence3, "140");
    row(160, Mode::Sequence4, "142");
    row(199, Mode::Sequence4, "142");
    row(200, Mode::AudioRhythm, "888");
    row(239, Mode::AudioRhythm, "888");
    row(240, Mode::Reset, "999");
    row(255, Mode::Reset, "999");
}

void TestFixtureCodes::modeRanges()
{
    QFETCH(int, dmx);
    QFETCH(int, mode);
    QFETCH(QString, code);
    const fixture::ModeRange &range = fixture::modeRangeAt(dmx);
    QCOMPARE(int(range.mode), mode);
    // A range without a command compares as an empty string.
    QCOMPARE(range.command ? QString::fromLatin1(commandDigits(*range.command)) : QString(), code);
}

void TestFixtureCodes::modeRangesCoverEveryValue()
{
    // From 0 on, each range must start just after the previous one and must not be empty, so the
    // last ends at 255 and next ends at 256.
    int next = 0;
    for (const fixture::ModeRange &range : fixture::kModeRanges) {
        QCOMPARE(range.lowest, next);
        QVERIFY(range.highest >= range.lowest);
        next = range.highest + 1;
    }
    QCOMPARE(next, 256);
}

using Frames = QList<QList<int>>;

void TestFixtureCodes::framesOfAFixture_data()
{
    QTest::addColumn<std::optional<Levels>>("known");
    // Red, green, blue, mode.
    QTest::addColumn<Frames>("frames");
    // The codes of each frame.
    QTest::addColumn<QStringList>("codes");
    const std::optional<Levels> unknown;
    QTest::newRow("the first frame anchors unknown levels")
        << unknown << Frames {{0, 0, 0, 0}, {5, 0, 0, 0}, {5, 0, 0, 39}}
        << QStringList {"700", "111", ""};
    QTest::newRow("levels known before the first frame")
        << std::optional(Levels {0, 0, 0}) << Frames {{5, 0, 0, 0}} << QStringList {"111"};
    // After a sequence the levels are unknown: the frame at mode 60 stays in the same range and
    // sends nothing, even with red at 200, and the return to mode 0 anchors through 700 before
    // stepping.
    QTest::newRow("a sequence once, back to the levels through a preset")
        << std::optional(Levels {0, 0, 0})
        << Frames {{5, 0, 0, 0}, {5, 0, 0, 50}, {200, 0, 0, 60}, {5, 0, 0, 90}, {5, 0, 0, 0}}
        << QStringList {"111", "130", "", "135", "700 111"};
    QTest::newRow("from range to range") << std::optional(Levels {0, 0, 0})
                                         << Frames {{0, 0, 0, 120}, {0, 0, 0, 160}, {0, 0, 0, 200}}
                                         << QStringList {"140", "142", "888"};
    QTest::newRow("the first frame in a sequence's range")
        << std::optional(Levels {0, 0, 0}) << Frames {{0, 0, 0, 79}} << QStringList {"130"};
    // Reset also leaves the levels unknown: 255, 0, 0 was known before, yet the return to the
    // levels range sends the preset 750.
    QTest::newRow("reset once, then a preset")
        << std::optional(Levels {255, 0, 0})
        << Frames {{255, 0, 0, 240}, {0, 0, 0, 255}, {255, 0, 0, 0}}
        << QStringList {"999", "", "750"};
}

// The board as the frames leave it is the levels of the last frame when it is in the levels
// range.
void TestFixtureCodes::framesOfAFixture()
{
    QFETCH(std::optional<Levels>, known);
    QFETCH(Frames, frames);
    QFETCH(QStringList, codes);
    // The board starts from the known levels with its second member empty; each plan's after is
    // carried into the next frame, so each frame is planned from what the earlier ones sent.
    fixture::Board board {known, std::nullopt};
    QStringList sent;
    for (const QList<int> &frame : frames) {
        const fixture::Plan plan
            = fixture::plan(board, {frame.at(0), frame.at(1), frame.at(2), frame.at(3)});
        sent.append(codesText(plan.codes));
        board = plan.after;
    }
    QCOMPARE(sent, codes);
}

// The fixture definition that consoles (QLC+) load: the four channels in order, and the mode
// channel's ranges as the program reads them.
void TestFixtureCodes::qlcFixtureHasTheChannelsAndRanges()
{
    // LATAS_QLC_FIXTURE is a path given at build time; its file name is shown if it cannot be
    // opened.
    QFile file(QStringLiteral(LATAS_QLC_FIXTURE));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QXmlStreamReader xml(&file);
    QStringList modeChannels;
    QList<std::pair<int, int>> ranges;
    QString channel;
    bool inMode = false;
    // Once a Mode element is seen, every later Channel is read as one of that mode's entries, so
    // the channel definitions and their Capability ranges must come first; a Capability counts
    // only under the channel named Mode.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The attributes are taken before readElementText, which moves the reader on to the
        // element's end.
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"Mode") {
            inMode = true;
        } else if (xml.name() == u"Channel" && inMode) {
            modeChannels.append(xml.readElementText());
        } else if (xml.name() == u"Channel") {
            channel = attributes.value("Name").toString();
        } else if (xml.name() == u"Capability" && channel == u"Mode") {
            ranges.append({attributes.value("Min").toInt(), attributes.value("Max").toInt()});
        }
    }
    // A parse error also ends the loop through atEnd, so it is checked before the comparisons.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(modeChannels, QStringList({"Red", "Green", "Blue", "Mode"}));
    QList<std::pair<int, int>> expected;
    // The file's Min and Max pairs must match kModeRanges in order and in count.
    for (const fixture::ModeRange &range : fixture::kModeRanges)
        expected.append({range.lowest, range.highest});
    QCOMPARE(ranges, expected);
}

// No application object is created for this test.
QTEST_APPLESS_MAIN(TestFixtureCodes)
#include "tst_fixture_codes.moc"
