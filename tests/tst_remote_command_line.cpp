// The remote-control options: what they take, what they refuse, and the program itself started
// with them: a press over OSC reaches the board, and a port in use or no MIDI system ends it with
// a line on standard error and exit code 2 before any window opens.
#include "command_line.h"
#include "osc_packets.h"
#include "pty_controller.h"
#include "remote_error.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>

namespace {

// The program, started as a user would, with its settings and runtime folder in a folder of the
// test's.
struct Program
{
    // Every path the program could write settings or runtime files to points at the temporary
    // folder, so nothing of the user's is read or changed. The process starts at once; callers
    // read its state and output afterwards.
    explicit Program(const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
            environment.insert(QString::fromLatin1(variable), home.path());
        // The offscreen platform lets the program create its windows with no display present.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No JACK server of anyone else's is found, and none is started.
        environment.insert(QStringLiteral("JACK_DEFAULT_SERVER"), QStringLiteral("latasrgb-none"));
        environment.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
        // The environment has to be set before start(), since QProcess applies it only when it
        // launches the process.
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(LATAS_PROGRAM), arguments);
    }

    // A test that fails a comparison returns early, but this still runs: a program left running is
    // killed and waited for up to 10 s. The destructor body runs before the members are destroyed,
    // so the process has ended before its temporary folder is removed.
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    // Standard error's lines, once the program has written one that starts so (or ended).
    QStringList errorLinesUntil(const QString &start)
    {
        // readAllStandardError drains what it returns, so `errors` keeps every byte read so far.
        // The lines are split again from the whole of it on each poll, so a line that arrives in
        // two reads is seen once both parts are in.
        QStringList lines;
        // Not written within the time: the caller's comparison of the lines says so.
        (void)QTest::qWaitFor(
            [&] {
                // The wait ends on the first line starting with `start`, or when the process has
                // ended, for example after it exits with code 2. Otherwise it gives up after 60000
                // ms.
                errors += process.readAllStandardError();
                lines = QString::fromLocal8Bit(errors).split('\n', Qt::SkipEmptyParts);
                return std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
                    return line.startsWith(start);
                }) || process.state() == QProcess::NotRunning;
            },
            60000);
        // After a timeout these are whatever lines had arrived by the last poll, possibly none.
        return lines;
    }

    QTemporaryDir home;
    QProcess process;
    QByteArray errors;
};

// A UDP port that was free a moment ago.
quint16 freePort()
{
    // Binding to port 0 makes the system choose a free port. The socket closes on return, so
    // another process can take that port before the program does, which is why the OSC test tries
    // up to three times.
    QUdpSocket socket;
    socket.bind(QHostAddress::Any, 0);
    return socket.localPort();
}

} // namespace

class TestRemoteCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void settingsFromOptions_data();
    void settingsFromOptions();
    void dmxSettingsFromOptions_data();
    void dmxSettingsFromOptions();
    void oscPressesTheRunningProgram();
    void failureToStartEndsWithCode2_data();
    void failureToStartEndsWithCode2();
};

void TestRemoteCommandLine::settingsFromOptions_data()
{
    QTest::addColumn<QStringList>("options");
    // "port address", "midi channel", or the error's line.
    QTest::addColumn<QString>("osc");
    QTest::addColumn<QString>("midi");
    QTest::addColumn<QString>("error");
    // An empty error means the options must be accepted; osc and midi then give the expected
    // settings.
    const auto row
        = [](const char *name, QStringList options, QString osc, QString midi, QString error = {}) {
              QTest::newRow(name) << options << osc << midi << error;
          };
    // A refused row leaves osc and midi empty, since only the error's text is compared.
    const auto refused = [&](const char *name, QStringList options, QString error) {
        row(name, options, {}, {}, error);
    };
    row("none", {}, "", "");
    // With only a port given, OSC binds to the loopback address 127.0.0.1.
    row("OSC on the loopback", {"--osc-port", "9000"}, "9000 127.0.0.1", "");
    row("lowest port", {"--osc-port=1"}, "1 127.0.0.1", "");
    row("highest port", {"--osc-port", "65535"}, "65535 127.0.0.1", "");
    row("every network", {"--osc-port", "9000", "--osc-bind", "0.0.0.0"}, "9000 0.0.0.0", "");
    row("IPv6", {"--osc-bind", "::1", "--osc-port", "8000"}, "8000 ::1", "");
    // Without --midi-channel, the channel is 1.
    row("virtual MIDI port", {"--midi-in", "virtual"}, "", "virtual 1");
    row("MIDI channel 16", {"--midi-in", "nano", "--midi-channel", "16"}, "", "nano 16");
    row("both", {"--midi-in", "x", "--osc-port", "9000"}, "9000 127.0.0.1", "x 1");
    refused("port 0", {"--osc-port", "0"}, R"(--osc-port takes a port from 1 to 65535, not "0")");
    refused("port 65536", {"--osc-port", "65536"},
        R"(--osc-port takes a port from 1 to 65535, not "65536")");
    refused("port not a number", {"--osc-port", "9000a"},
        R"(--osc-port takes a port from 1 to 65535, not "9000a")");
    // The leading space is not trimmed away: " 9000" is refused like any other text that is not a
    // number.
    refused("port with a space", {"--osc-port", " 9000"},
        R"(--osc-port takes a port from 1 to 65535, not " 9000")");
    refused("bind without port", {"--osc-bind", "0.0.0.0"}, "--osc-bind needs --osc-port");
    refused("bind to a name", {"--osc-port", "9000", "--osc-bind", "stage.local"},
        R"(--osc-bind takes an IP address (0.0.0.0, 192.168.1.20), not "stage.local")");
    refused("channel 0", {"--midi-in", "x", "--midi-channel", "0"},
        R"(--midi-channel takes a channel from 1 to 16, not "0")");
    refused("channel 17", {"--midi-in", "x", "--midi-channel", "17"},
        R"(--midi-channel takes a channel from 1 to 16, not "17")");
    refused("channel without MIDI", {"--midi-channel", "2"}, "--midi-channel needs --midi-in");
    refused("empty MIDI port", {"--midi-in", ""}, R"(--midi-in takes a port's name, or "virtual")");
}

// The program's name is put first as argv[0], as the parser expects. If from() returns, `error`
// must be empty. If it throws RemoteError, its message must equal `error`, so a row expected to
// pass that throws fails on that comparison.
void TestRemoteCommandLine::settingsFromOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QString, osc);
    QFETCH(QString, midi);
    QFETCH(QString, error);
    CommandLine commandLine;
    commandLine.process(QStringList {"latasrgb"} + options);
    try {
        const RemoteSettings settings = RemoteSettings::from(commandLine.remoteOptions());
        QCOMPARE(QString(), error);
        QCOMPARE(settings.oscPort
                ? QString("%1 %2").arg(*settings.oscPort).arg(settings.oscAddress.toString())
                : QString(""),
            osc);
        QCOMPARE(settings.midiIn ? QString("%1 %2").arg(*settings.midiIn).arg(settings.midiChannel)
                                 : QString(""),
            midi);
    } catch (const RemoteError &e) {
        QCOMPARE(e.message(), error);
    }
}

void TestRemoteCommandLine::dmxSettingsFromOptions_data()
{
    QTest::addColumn<QStringList>("options");
    // "universe: the four start addresses", or the error's line.
    QTest::addColumn<QString>("dmx");
    const auto row = [](const char *name, QStringList options, QString dmx) {
        QTest::newRow(name) << options << dmx;
    };
    row("none", {}, "");
    // There are four fixtures of four DMX channels each, so by default they start at 1, 5, 9 and
    // 13.
    row("a universe, the default addresses", {"--dmx-universe", "1"}, "1: 1 5 9 13");
    row("universe 0", {"--dmx-universe=0"}, "0: 1 5 9 13");
    row("the highest universe", {"--dmx-universe", "4294967295"}, "4294967295: 1 5 9 13");
    row("one channel moved", {"--dmx-universe", "2", "--dmx-address", "1=17"}, "2: 17 5 9 13");
    // Each channel is set by its number, whatever order the options come in. Channel 3 takes 1-4,
    // channel 2 takes 5-8, channel 1 takes 100-103 and channel 4 takes 509-512, the last four DMX
    // channels.
    row("every channel moved, the last at 509",
        {"--dmx-universe", "2", "--dmx-address", "4=509", "--dmx-address", "3=1", "--dmx-address",
            "2=5", "--dmx-address", "1=100"},
        "2: 100 5 1 509");
    row("universe not a number", {"--dmx-universe", "one"},
        R"(--dmx-universe takes a universe from 0 to 4294967295, not "one")");
    row("universe negative", {"--dmx-universe", "-1"},
        R"(--dmx-universe takes a universe from 0 to 4294967295, not "-1")");
    row("universe too large", {"--dmx-universe", "4294967296"},
        R"(--dmx-universe takes a universe from 0 to 4294967295, not "4294967296")");
    row("address without a universe", {"--dmx-address", "1=17"},
        "--dmx-address needs --dmx-universe");
    row("address without its channel", {"--dmx-universe", "1", "--dmx-address", "17"},
        R"(--dmx-address takes CHANNEL=ADDRESS (2=17), not "17")");
    row("address with a space", {"--dmx-universe", "1", "--dmx-address", "1= 17"},
        R"(--dmx-address takes CHANNEL=ADDRESS (2=17), not "1= 17")");
    row("channel 0", {"--dmx-universe", "1", "--dmx-address", "0=17"},
        R"(--dmx-address: the channel is 1 to 4, not 0 (in "0=17"))");
    row("channel 5", {"--dmx-universe", "1", "--dmx-address", "5=17"},
        R"(--dmx-address: the channel is 1 to 4, not 5 (in "5=17"))");
    // A fixture needs four DMX channels, so its start must be 1 to 509: 509 + 3 = 512.
    row("address 0", {"--dmx-universe", "1", "--dmx-address", "1=0"},
        "--dmx-address: channel 1's four DMX channels do not fit from address 0 (1 to 509)");
    row("address 510", {"--dmx-universe", "1", "--dmx-address", "1=510"},
        "--dmx-address: channel 1's four DMX channels do not fit from address 510 (1 to 509)");
    row("a channel twice",
        {"--dmx-universe", "1", "--dmx-address", "2=20", "--dmx-address", "2=30"},
        "--dmx-address gives channel 2 twice");
    // Channel 1 at 8 spans 8-11, and channel 2's default of 5 spans 5-8, so the two share DMX
    // channel 8.
    row("overlapping a default", {"--dmx-universe", "1", "--dmx-address", "1=8"},
        "--dmx-address: channel 1 (8-11) overlaps channel 2 (5-8)");
    // The ranges 97-100 and 100-103 share only DMX channel 100, and that is still refused.
    row("overlapping by one channel",
        {"--dmx-universe", "1", "--dmx-address", "4=100", "--dmx-address", "3=97"},
        "--dmx-address: channel 3 (97-100) overlaps channel 4 (100-103)");
}

// The `dmx` column holds either the expected settings or the expected error. Without a universe,
// `found` stays empty, which matches the "none" row.
void TestRemoteCommandLine::dmxSettingsFromOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QString, dmx);
    CommandLine commandLine;
    commandLine.process(QStringList {"latasrgb"} + options);
    try {
        const RemoteSettings settings = RemoteSettings::from(commandLine.remoteOptions());
        QString found;
        if (settings.dmxUniverse) {
            found = QString("%1:").arg(*settings.dmxUniverse);
            for (int address : settings.dmxAddresses)
                found += QString(" %1").arg(address);
        }
        QCOMPARE(found, dmx);
    } catch (const RemoteError &e) {
        QCOMPARE(e.message(), dmx);
    }
}

void TestRemoteCommandLine::oscPressesTheRunningProgram()
{
    PtyController board;
    // A port free a moment ago can be taken before the program gets it: then another.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint16 port = freePort();
        Program program(
            {"--port", board.path(), "--osc-port", QString::number(port), "--osc-bind", "0.0.0.0"});
        const QStringList lines = program.errorLinesUntil("latasrgb: warning: ");
        // The program ended with code 2 and an "is in use" line: the port was taken in the
        // meantime, so the next attempt gets a new one.
        if (program.process.state() == QProcess::NotRunning && program.process.exitCode() == 2
            && lines.join('\n').contains("is in use"))
            continue;
        QCOMPARE(lines,
            QStringList {QString("latasrgb: warning: OSC listens on 0.0.0.0 port %1: anyone who "
                                 "reaches it on the network can press the buttons")
                             .arg(port)});

        QUdpSocket sender;
        // The socket is bound to every network, so a datagram sent to the loopback address reaches
        // it.
        sender.writeDatagram(
            OscPackets::message("/latasrgb/activate"), QHostAddress::LocalHost, port);
        QByteArray bytes;
        // The bytes are added up across polls until they equal the expected string, for up to 60
        // s.
        QTRY_COMPARE_WITH_TIMEOUT((bytes += board.takeBytes()), QByteArray("700"), 60000);

        // On Unix, terminate() sends SIGTERM. The program must end on it normally, with exit code
        // 0.
        program.process.terminate();
        QVERIFY(program.process.waitForFinished(30000));
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process.exitCode(), 0);
        return;
    }
    // Reached only when all three ports turned out to be in use.
    QFAIL("no free port");
}

void TestRemoteCommandLine::failureToStartEndsWithCode2_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("line");
    QTest::newRow("a wrong value") << QStringList {
        "--osc-port", "0"} << R"(latasrgb: --osc-port takes a port from 1 to 65535, not "0")";
    QTest::newRow("fixtures overlapping") << QStringList {"--dmx-universe", "1", "--dmx-address",
        "2=3"} << "latasrgb: --dmx-address: channel 1 (1-4) overlaps channel 2 (3-6).";
    // "%port" is replaced at run time with the port held by the test's own socket.
    QTest::newRow("port in use") << QStringList {"--osc-port",
        "%port"} << "latasrgb: OSC: 127.0.0.1 port %port is in use by another program";
    // Where ALSA's sequencer device exists, a virtual MIDI port can be created, so the row carries
    // an empty line, which marks it as skipped.
    if (QFile::exists("/dev/snd/seq")) {
        QTest::newRow("no MIDI system (skipped: this machine has ALSA's sequencer)")
            << QStringList {} << QString();
    } else {
        // The expected line stops at the opening parenthesis because the comparison is startsWith:
        // the reason that follows depends on the system.
        QTest::newRow("no MIDI system") << QStringList {"--midi-in",
            "virtual"} << R"(latasrgb: MIDI: cannot create the input port "LatasRGB" ()";
    }
}

void TestRemoteCommandLine::failureToStartEndsWithCode2()
{
    QFETCH(QStringList, options);
    QFETCH(QString, line);
    if (line.isEmpty())
        QSKIP("ALSA's sequencer answers here");
    // The port in use: held by a socket of the test's, which would share it (SO_REUSEADDR), as
    // some OSC programs do. The program's own socket must not.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::LocalHost, 0, QUdpSocket::ShareAddress));
    const QString port = QString::number(holder.localPort());
    // The replacement is made in every row; rows without the placeholder are left unchanged.
    options.replaceInStrings("%port", port);
    line.replace("%port", port);

    Program program(options);
    // The program must exit by itself, before any window, within 60 s.
    QVERIFY(program.process.waitForFinished(60000));
    QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process.exitCode(), 2);
    // Standard error is read in full only after exit. Other lines may come first; only the last
    // non-empty line must start with the expected text.
    const QStringList lines = QString::fromLocal8Bit(program.process.readAllStandardError())
                                  .split('\n', Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty() && lines.last().startsWith(line), qPrintable(lines.join('\n')));
}

QTEST_MAIN(TestRemoteCommandLine)
#include "tst_remote_command_line.moc"
