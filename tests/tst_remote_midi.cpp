// MIDI remote control: which messages press which control, and notes end to end from a sender
// through a JACK server of the test's own (dummy driver) to the window and the board; the
// server going and coming back, a flood, and what the opening writes on standard error.
#include "jack_midi_input.h"
#include "jack_midi_sender.h"
#include "jack_server.h"
#include "midi_message.h"
#include "modal_boxes.h"
#include "remote_error.h"
#include "remote_presses.h"
#include "window_rig.h"

#include <QAbstractButton>
#include <QFile>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <optional>

#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;
using Messages = QList<Bytes>;

RemoteSettings midiFrom(const QString &port, int channel = 1)
{
    RemoteSettings settings;
    settings.midiIn = port;
    settings.midiChannel = channel;
    return settings;
}

const std::vector<MidiSystem> kJack = {MidiSystem::Jack};

// What the process writes on its standard error (descriptor 2: libraries write there directly)
// while it lives.
class StandardErrorCapture
{
public:
    StandardErrorCapture()
        : m_saved(::dup(STDERR_FILENO))
    {
        m_file.open();
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }

    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved;
};

// The presses a loss line gives: "MIDI: 1,436 presses lost ...".
qsizetype lostIn(const QStringList &lines)
{
    qsizetype lost = 0;
    static const QRegularExpression count(R"(^MIDI: ([\d,]+) press(es)? lost in the last second)");
    for (const QString &line : lines) {
        if (const QRegularExpressionMatch match = count.match(line); match.hasMatch())
            lost += match.captured(1).remove(u',').toLongLong();
    }
    return lost;
}

// The window with its board, and MIDI from a port of the sender's.
struct MidiRig
{
    explicit MidiRig(const RemoteSettings &settings)
        : remote(settings, kJack)
    {
        remote.pressOn(&rig.window->channels());
        remote.midi()->setLog([this](const QString &line) { log.append(line); });
    }

    // A new connection carries notes only from the next JACK cycle on. Before "Activar", while
    // the presets are locked, the sender plays the red preset's note until one arrives, then the
    // black preset's: once that one is in, no note of the first kind is still on its way.
    bool connected(JackMidiSender &sender, int channel = 1)
    {
        const auto note = [channel](unsigned char number) {
            return Bytes {static_cast<unsigned char>(0x90 + channel - 1), number, 100};
        };
        pressed.clear();
        const bool reached = QTest::qWaitFor(
            [&] {
                sender.send(note(37));
                return QTest::qWaitFor([&] { return !pressed.isEmpty(); }, 100);
            },
            10000);
        sender.send(note(36));
        return reached
            && QTest::qWaitFor(
                [&] {
                    return pressed.last().at(0).value<RemoteControl>()
                        == RemoteControl::PresetBlack;
                },
                10000);
    }

    // Sends the messages, then a note on the reset's number. Messages from one sender arrive in
    // order: once the reset is pressed, every message before it has been handled. Returns the
    // bytes on the board by then, without the reset's "999".
    QByteArray bytesOf(JackMidiSender &sender, const Messages &messages, int channel = 1)
    {
        pressed.clear();
        for (const Bytes &message : messages)
            sender.send(message);
        sender.send({static_cast<unsigned char>(0x90 + channel - 1), 57, 100});
        QByteArray bytes;
        const bool marked = QTest::qWaitFor(
            [&] {
                bytes += rig.board.takeBytes();
                return !pressed.isEmpty()
                    && pressed.last().at(0).value<RemoteControl>() == RemoteControl::Reset
                    && bytes.endsWith("999");
            },
            10000);
        if (!marked)
            return "no reset after " + bytes;
        bytes.chop(3);
        return bytes;
    }

    WindowRig rig;
    RemotePresses remote;
    QSignalSpy pressed {remote.midi(), &MidiInput::pressed};
    // The lines the input writes once it is open.
    QStringList log;
};

} // namespace

class TestRemoteMidi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void messagePressesItsControl_data();
    void messagePressesItsControl();
    void everyControlOfTheTableHasItsNumber();
    void todaysControlsKeepTheirNumbers();
    void notesThroughJackReachTheBoard_data();
    void notesThroughJackReachTheBoard();
    void connectsToThePortContainingTheName();
    void noSuchPortIsAFailure();
    void noJackServerIsAFailure();
    void openingSaysWhichSystemAndNothingElse_data();
    void openingSaysWhichSystemAndNothingElse();
    void inputComesBackWithItsServer_data();
    void inputComesBackWithItsServer();
    void pressesLostInAFloodAreCountedAndSaid();

private:
    QTemporaryDir m_runtime;
    JackServer m_jack;
};

void TestRemoteMidi::initTestCase()
{
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    if (const QString failure = m_jack.start(); !failure.isEmpty())
        QSKIP(qPrintable(failure));
}

void TestRemoteMidi::messagePressesItsControl_data()
{
    QTest::addColumn<Bytes>("message");
    QTest::addColumn<int>("channel");
    QTest::addColumn<std::optional<RemotePress>>("press");
    const std::optional<RemotePress> none;
    // The first number after the table's: it presses nothing.
    int unused = 0;
    for (const RemoteControlEntry &entry : remoteControls())
        unused = std::max(unused, entry.midiNumber + 1);
    const auto after = static_cast<unsigned char>(unused);
    const auto row
        = [](const char *name, Bytes message, int channel, std::optional<RemotePress> press) {
              QTest::newRow(name) << message << channel << press;
          };
    row("note 36", {0x90, 36, 100}, 1, RemotePress {RemoteControl::PresetBlack});
    row("note 43", {0x90, 43, 1}, 1, RemotePress {RemoteControl::PresetAqua});
    row("note 44", {0x90, 44, 127}, 1, RemotePress {RemoteControl::RedUp});
    row("note 50", {0x90, 50, 64}, 1, RemotePress {RemoteControl::PcSequence});
    row("note 55", {0x90, 55, 64}, 1, RemotePress {RemoteControl::AudioRhythm});
    row("note 56", {0x90, 56, 64}, 1, RemotePress {RemoteControl::Activate});
    row("note 57", {0x90, 57, 64}, 1, RemotePress {RemoteControl::Reset});
    row("note 35", {0x90, 35, 100}, 1, none);
    row("note after the table's", {0x90, after, 100}, 1, none);
    row("velocity 0", {0x90, 37, 0}, 1, none);
    row("note-off", {0x80, 37, 100}, 1, none);
    row("controller 37 at 64", {0xb0, 37, 64}, 1, RemotePress {RemoteControl::PresetRed});
    row("controller 37 at 127", {0xb0, 37, 127}, 1, RemotePress {RemoteControl::PresetRed});
    row("controller 37 at 63", {0xb0, 37, 63}, 1, none);
    row("controller after the table's", {0xb0, after, 127}, 1, none);
    row("key pressure", {0xa0, 37, 100}, 1, none);
    row("program change", {0xc0, 37}, 1, none);
    row("pitch bend", {0xe0, 37, 100}, 1, none);
    // The four MIDI channels after the chosen one press on LatasRGB's channels 1 to 4 alone.
    row("the next channel: channel 1 alone", {0x91, 37, 100}, 1,
        RemotePress {RemoteControl::PresetRed, 1});
    row("four after: channel 4 alone", {0x94, 37, 100}, 1,
        RemotePress {RemoteControl::PresetRed, 4});
    row("five after", {0x95, 37, 100}, 1, none);
    row("the channel before", {0x90, 37, 100}, 2, none);
    row("channel 2", {0x91, 37, 100}, 2, RemotePress {RemoteControl::PresetRed});
    row("channel 16", {0x9f, 37, 100}, 16, RemotePress {RemoteControl::PresetRed});
    row("channel 16 on 13: channel 3 alone", {0x9f, 37, 100}, 13,
        RemotePress {RemoteControl::PresetRed, 3});
    row("channel 1 while on 16", {0x90, 37, 100}, 16, none);
    row("too long", {0x90, 37, 100, 0}, 1, none);
    row("too short", {0x90, 37}, 1, none);
    row("system exclusive", {0xf0, 0x7e, 0x7f, 0xf7}, 1, none);
    row("empty", {}, 1, none);
}

void TestRemoteMidi::messagePressesItsControl()
{
    QFETCH(Bytes, message);
    QFETCH(int, channel);
    QFETCH(std::optional<RemotePress>, press);
    QCOMPARE(midiPress(message.data(), message.size(), channel), press);
}

// Each control of the remote-control table: a note-on and a controller on its number press it,
// on any channel that is the chosen one.
void TestRemoteMidi::everyControlOfTheTableHasItsNumber()
{
    for (const RemoteControlEntry &entry : remoteControls()) {
        const auto number = static_cast<unsigned char>(entry.midiNumber);
        QCOMPARE(midiNumber(entry.control), entry.midiNumber);
        QCOMPARE(midiPress(Bytes {0x90, number, 100}.data(), 3, 1), RemotePress {entry.control});
        QCOMPARE(midiPress(Bytes {0xbf, number, 64}.data(), 3, 16), RemotePress {entry.control});
    }
}

// Show files keep the numbers: the controls that there are today keep 36 upward in this order,
// whatever is added.
void TestRemoteMidi::todaysControlsKeepTheirNumbers()
{
    const RemoteControl today[] = {RemoteControl::PresetBlack, RemoteControl::PresetRed,
        RemoteControl::PresetGreen, RemoteControl::PresetBlue, RemoteControl::PresetWhite,
        RemoteControl::PresetFuchsia, RemoteControl::PresetYellow, RemoteControl::PresetAqua,
        RemoteControl::RedUp, RemoteControl::RedDown, RemoteControl::GreenUp,
        RemoteControl::GreenDown, RemoteControl::BlueUp, RemoteControl::BlueDown,
        RemoteControl::PcSequence, RemoteControl::Sequence1, RemoteControl::Sequence2,
        RemoteControl::Sequence3, RemoteControl::Sequence4, RemoteControl::AudioRhythm,
        RemoteControl::Activate, RemoteControl::Reset};
    for (std::size_t i = 0; i < std::size(today); ++i)
        QCOMPARE(midiNumber(today[i]), 36 + int(i));
}

void TestRemoteMidi::notesThroughJackReachTheBoard_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<Messages>("messages");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("notes in order")
        << 1 << Messages {{0x90, 37, 100}, {0x90, 38, 1}, {0x90, 39, 127}}
        << QByteArray("750800850");
    QTest::newRow("controllers at 64 and over")
        << 1 << Messages {{0xb0, 37, 64}, {0xb0, 38, 63}, {0xb0, 39, 127}} << QByteArray("750850");
    QTest::newRow("velocity 0 and note-off")
        << 1 << Messages {{0x90, 37, 0}, {0x80, 37, 100}} << QByteArray();
    QTest::newRow("other channels")
        << 1 << Messages {{0x96, 37, 100}, {0x9f, 38, 100}} << QByteArray();
    QTest::newRow("the next channel: channel 1 alone")
        << 1 << Messages {{0x91, 37, 100}} << QByteArray("750");
    QTest::newRow("channel 10") << 10 << Messages {{0x90, 37, 100}, {0x99, 38, 100}}
                                << QByteArray("800");
    QTest::newRow("steps") << 1 << Messages {{0x90, 40, 100}, {0x90, 45, 100}, {0x90, 49, 100}}
                           << QByteArray("900444666");
}

void TestRemoteMidi::notesThroughJackReachTheBoard()
{
    QFETCH(int, channel);
    QFETCH(Messages, messages);
    QFETCH(QByteArray, bytes);
    MidiRig midi(midiFrom(QStringLiteral("virtual"), channel));
    QCOMPARE(midi.remote.midi()->portDescription(), QString("JACK: LatasRGB"));
    JackMidiSender sender;
    QVERIFY(sender.connectTo("LatasRGB:LatasRGB"));
    QVERIFY(midi.connected(sender, channel));
    QCOMPARE(midi.rig.activate(), QByteArray("700"));
    ModalBoxes boxes;

    QCOMPARE(midi.bytesOf(sender, messages, channel), bytes);
    QCOMPARE(boxes.texts(), QStringList());
}

void TestRemoteMidi::connectsToThePortContainingTheName()
{
    JackMidiSender sender(QStringLiteral("Pedal de prueba"));
    QVERIFY(sender.isOpen());
    MidiRig midi(midiFrom(QStringLiteral("PEDAL")));
    QCOMPARE(midi.remote.midi()->portDescription(), QString("JACK: Emisor:Pedal de prueba"));
    QVERIFY(midi.connected(sender));
    midi.rig.activate();

    QCOMPARE(midi.bytesOf(sender, {{0x90, 41, 100}}), QByteArray("145"));
}

void TestRemoteMidi::noSuchPortIsAFailure()
{
    JackMidiSender sender(QStringLiteral("Pedal de prueba"));
    QVERIFY(sender.isOpen());
    try {
        RemotePresses remote(midiFrom(QStringLiteral("teclado")), kJack);
        QFAIL("no failure");
    } catch (const RemoteError &e) {
        QCOMPARE(e.message(),
            QString(
                R"(MIDI: no input port's name contains "teclado" (JACK: ports "Emisor:Pedal de prueba"))"));
    }
}

void TestRemoteMidi::noJackServerIsAFailure()
{
    // No server under that name: the input fails at once, for a port to create and for one to join
    // alike, and says why (RtMidi's own JACK input would "open" and say so only to its callback).
    const QByteArray server = qgetenv("JACK_DEFAULT_SERVER");
    qputenv("JACK_DEFAULT_SERVER", server + "-none");
    const auto restore = qScopeGuard([&] { qputenv("JACK_DEFAULT_SERVER", server); });
    for (const QString &port : {QStringLiteral("virtual"), QStringLiteral("pedal")}) {
        try {
            RemotePresses remote(midiFrom(port), kJack);
            QFAIL(qPrintable("no failure for " + port));
        } catch (const RemoteError &e) {
            QVERIFY2(e.message().startsWith("MIDI: ") && e.message().contains("(JACK: ")
                    && e.message().contains("JACK server not running"),
                qPrintable(e.message()));
        }
    }
}

void TestRemoteMidi::openingSaysWhichSystemAndNothingElse_data()
{
    QTest::addColumn<bool>("serverRunning");
    // The one line on standard error, or the failure's message.
    QTest::addColumn<QString>("said");
    // Where ALSA's sequencer answers, it takes the port; else JACK does, and the line says why.
    const bool alsa = QFile::exists("/dev/snd/seq");
    const QString noSequencer = QStringLiteral("ALSA: no sequencer (No such file or directory)");
    QTest::newRow("JACK running") << true
                                  << (alsa ? QString("MIDI: input through ALSA: LatasRGB")
                                           : "MIDI: input through JACK: LatasRGB (" + noSequencer
                                                 + ')');
    if (!alsa) {
        QTest::newRow("no MIDI system") << false
                                        << R"(MIDI: cannot create the input port "LatasRGB" ()"
                + noSequencer + "; JACK: JACK server not running)";
    }
}

void TestRemoteMidi::openingSaysWhichSystemAndNothingElse()
{
    // ALSA's library and libjack write lines of their own on standard error unless told not to
    // ("open /dev/snd/seq failed", "Cannot connect to server socket"); RtMidi too.
    QFETCH(bool, serverRunning);
    QFETCH(QString, said);
    const QByteArray server = qgetenv("JACK_DEFAULT_SERVER");
    if (!serverRunning)
        qputenv("JACK_DEFAULT_SERVER", server + "-none");
    const auto restore = qScopeGuard([&] { qputenv("JACK_DEFAULT_SERVER", server); });
    QStringList log;
    MidiInput input(1, {MidiSystem::Alsa, MidiSystem::Jack});
    input.setLog([&](const QString &line) { log.append(line); });
    StandardErrorCapture standardError;

    QString failure;
    try {
        input.open(QStringLiteral("virtual"));
    } catch (const RemoteError &e) {
        failure = e.message();
    }
    // All JACK servers and clients on the machine share JACK's metadata database in /dev/shm:
    // when another test's server removes it as this client opens, the database library says so.
    QByteArrayList written = standardError.text().split('\n');
    written.removeIf([](const QByteArray &line) {
        return line.isEmpty() || line.startsWith("/dev/shm/jack_db");
    });
    QCOMPARE(written.join('\n'), QByteArray());
    QCOMPARE(serverRunning ? log : QStringList {failure}, QStringList {said});
}

void TestRemoteMidi::inputComesBackWithItsServer_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("description");
    QTest::newRow("the port it creates") << "virtual"
                                         << "JACK: LatasRGB";
    QTest::newRow("the port it joins") << "PEDAL"
                                       << "JACK: Emisor:Pedal de prueba";
}

void TestRemoteMidi::inputComesBackWithItsServer()
{
    QFETCH(QString, port);
    QFETCH(QString, description);
    auto sender = std::make_unique<JackMidiSender>(QStringLiteral("Pedal de prueba"));
    QVERIFY(sender->isOpen());
    MidiRig midi(midiFrom(port));
    const auto joined = [&] {
        return port != "virtual" || sender->connectTo(QStringLiteral("LatasRGB:LatasRGB"));
    };
    QVERIFY(joined());
    QVERIFY(midi.connected(*sender));

    // The server goes: one line, and the window and its mouse work on.
    m_jack.stop();
    const QString gone
        = QStringLiteral("MIDI: the JACK server has gone; input comes back when it does");
    QTRY_COMPARE_WITH_TIMEOUT(midi.log, QStringList {gone}, 20000);
    QVERIFY(!midi.remote.midi()->isOpen());
    sender.reset();
    QTest::mouseClick(midi.rig.ui.activateButton, Qt::LeftButton);
    midi.rig.clock.advanceBy(std::chrono::milliseconds(100));
    QCOMPARE(midi.rig.board.takeBytes(), QByteArray("700"));

    // Under the same name again: the same port comes back, and notes press again.
    QCOMPARE(m_jack.start(), QString());
    sender = std::make_unique<JackMidiSender>(QStringLiteral("Pedal de prueba"));
    QVERIFY(sender->isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(midi.log.size(), 2, 30000);
    QCOMPARE(midi.log.last(), "MIDI: the JACK server is back: input through " + description);
    QCOMPARE(midi.remote.midi()->portDescription(), description);
    QVERIFY(joined());
    QVERIFY(midi.connected(*sender));
    midi.rig.board.takeBytes();
    QCOMPARE(midi.bytesOf(*sender, {{0x90, 41, 100}}), QByteArray("145"));
}

void TestRemoteMidi::pressesLostInAFloodAreCountedAndSaid()
{
    MidiRig midi(midiFrom(QStringLiteral("virtual")));
    JackMidiSender sender;
    QVERIFY(sender.connectTo("LatasRGB:LatasRGB"));
    QVERIFY(midi.connected(sender));
    QCOMPARE(midi.rig.activate(), QByteArray("700"));
    midi.pressed.clear();

    // More presses than JACK's queue holds, in one cycle, while this thread does not take them:
    // the queue fills, then those waiting reach their bound.
    const int sent = int(JackMidiInput::kRingMessages) + 500;
    for (int i = 0; i < sent; ++i)
        QVERIFY(sender.send({0x90, 43, 100}));
    const std::uint64_t cycles = sender.cycles();
    while (sender.cycles() < cycles + 3)
        QThread::usleep(500);
    QCOMPARE(sender.unsent(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(lostIn(midi.log) > 0, 10000);
    QCOMPARE(midi.pressed.size(), MidiInput::kMaxWaitingPresses);
    QCOMPARE(lostIn(midi.log), sent - midi.pressed.size());
    QCOMPARE(midi.log,
        QStringList {QString("MIDI: 1,459 presses lost in the last second: too many at once (500 "
                             "while JACK's queue of 1,023 was full; 959 beyond the 64 presses "
                             "waiting)")});
    QCOMPARE(midi.rig.board.takeBytes(), QByteArray("155").repeated(MidiInput::kMaxWaitingPresses));
}

QTEST_MAIN(TestRemoteMidi)
#include "tst_remote_midi.moc"
