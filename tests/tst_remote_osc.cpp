// OSC remote control end to end: datagrams through a real UDP socket on 127.0.0.1 press the
// window's buttons as a click does, and the bytes reach the pseudo-terminal board. What a
// packet holds, well-formed or not, presses exactly what it should and nothing else; what a
// flood loses is counted and said.
#include "cans_rig.h"
#include "modal_boxes.h"
#include "osc_decoder.h"
#include "osc_packets.h"
#include "presets.h"
#include "remote_presses.h"
#include "window_rig.h"

#include <QAbstractButton>
#include <QUdpSocket>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;
using namespace OscPackets;

namespace {

using Presses = QList<RemoteControl>;

RemoteSettings onAFreePort()
{
    RemoteSettings settings;
    settings.oscPort = 0;
    return settings;
}

// The window with its board, listening for OSC on a free port of 127.0.0.1.
struct OscRig
{
    OscRig()
    {
        remote.pressOn(&rig.window->channels());
        remote.osc()->setLog([this](const QString &line) { log.append(line); });
    }

    void send(const QByteArray &packet)
    {
        const qint64 sent
            = sender.writeDatagram(packet, QHostAddress::LocalHost, remote.osc()->port());
        if (sent != packet.size())
            qWarning("datagram of %lld bytes not sent: %s", qint64(packet.size()),
                qPrintable(sender.errorString()));
    }

    // Sends the packets, then a message that presses the marker. Datagrams from one socket
    // arrive over the loopback in the order they were sent, so once the marker is pressed every
    // packet before it has been handled: returns the presses they made.
    Presses pressesOf(const QList<QByteArray> &packets, qsizetype expected = 0,
        RemoteControl marker = RemoteControl::Reset)
    {
        pressed.clear();
        for (const QByteArray &packet : packets)
            send(packet);
        send(message(QByteArray(oscAddress(marker).data(), qsizetype(oscAddress(marker).size()))));
        const auto markerPressed = [&] {
            return pressed.size() > expected
                && pressed.last().at(0).value<RemoteControl>() == marker;
        };
        if (!QTest::qWaitFor(markerPressed, 10000))
            qWarning("the marker was not pressed");
        Presses presses = handled();
        if (!presses.isEmpty())
            presses.removeLast();
        return presses;
    }

    // Sends a packet and returns its presses once as many as expected have been handled, with no
    // marker after it: for a press that opens a box, under which the marker's turn would come.
    Presses pressesOfAlone(const QByteArray &packet, qsizetype expected)
    {
        pressed.clear();
        send(packet);
        if (!QTest::qWaitFor([&] { return pressed.size() >= expected; }, 10000))
            qWarning("fewer presses than expected");
        return handled();
    }

    // The presses handled (clicked or dropped) since the spy was last cleared.
    Presses handled() const
    {
        Presses presses;
        for (const QList<QVariant> &arguments : pressed)
            presses.append(arguments.at(0).value<RemoteControl>());
        return presses;
    }

    // The bytes the board has received, once there are as many as expected (or 5 s passed).
    QByteArray boardBytes(const QByteArray &expected)
    {
        QByteArray bytes;
        // Too few after the time allowed: the comparison after this says which.
        (void)QTest::qWaitFor(
            [&] {
                bytes += rig.board.takeBytes();
                return bytes.size() >= expected.size();
            },
            5000);
        return bytes + rig.board.takeBytes();
    }

    WindowRig rig;
    RemotePresses remote {onAFreePort()};
    // After the window's own connection: a press seen here has been clicked.
    QSignalSpy pressed {remote.osc(), &OscReceiver::pressed};
    QUdpSocket sender;
    QStringList log;
};

QByteArray addressOf(RemoteControl control)
{
    return QByteArray(oscAddress(control).data(), qsizetype(oscAddress(control).size()));
}

const QByteArray kRed = "/latasrgb/preset/red";

} // namespace

class TestRemoteOsc : public QObject
{
    Q_OBJECT

private slots:
    void eachAddressPressesItsControl_data();
    void eachAddressPressesItsControl();
    void everyControlOfTheTableHasItsAddresses();
    void addressesOfAChannelActOnItAlone();
    void everyPresetOfTheTableReachesTheBoard_data();
    void everyPresetOfTheTableReachesTheBoard();
    void firstArgumentDecidesThePress_data();
    void firstArgumentDecidesThePress();
    void bundlesRunTheirMessagesAtOnceInOrder_data();
    void bundlesRunTheirMessagesAtOnceInOrder();
    void malformedPacketsPressNothing_data();
    void malformedPacketsPressNothing();
    void ignoredAddressesAreLoggedOnceEachAndBounded();
    void lockedButtonsStayLocked();
    void pressOnAFailingPortGivesOneBox();
    void pressesWhileABoxIsOpenAreDropped();
    void pressesUnderTheErrorBoxOfAPressAreDropped();
    void aFloodOfDatagramsPressesEveryOne();
    void pressesBeyondThoseWaitingAreDropped();
    void listeningAsksForALargeReceiveBuffer();
    void aFloodTheSystemDropsIsCountedAndSaid();
    void lossesAreSaidOnceASecondWithTheirCounts();
};

void TestRemoteOsc::eachAddressPressesItsControl_data()
{
    QTest::addColumn<QByteArrayList>("addresses");
    // What the board receives, the marker's reset included, and a tenth of a second later.
    QTest::addColumn<QByteArray>("bytes");
    const auto row = [](const char *name, QByteArrayList addresses, QByteArray bytes) {
        QTest::newRow(name) << addresses << bytes;
    };
    row("black", {"/latasrgb/preset/black"}, "700999");
    row("red", {"/latasrgb/preset/red"}, "750999");
    row("green", {"/latasrgb/preset/green"}, "800999");
    row("blue", {"/latasrgb/preset/blue"}, "850999");
    row("white", {"/latasrgb/preset/white"}, "900999");
    row("fuchsia", {"/latasrgb/preset/fuchsia"}, "145999");
    row("yellow", {"/latasrgb/preset/yellow"}, "150999");
    row("aqua", {"/latasrgb/preset/aqua"}, "155999");
    row("red up", {"/latasrgb/red/up"}, "111999");
    row("red down", {"/latasrgb/preset/white", "/latasrgb/red/down"}, "900444999");
    row("green up", {"/latasrgb/green/up"}, "222999");
    row("green down", {"/latasrgb/preset/white", "/latasrgb/green/down"}, "900555999");
    row("blue up", {"/latasrgb/blue/up"}, "333999");
    row("blue down", {"/latasrgb/preset/white", "/latasrgb/blue/down"}, "900666999");
    // The PC sequence's first step is the black preset at once.
    row("PC sequence", {"/latasrgb/sequence/pc"}, "700999");
    row("sequence 1", {"/latasrgb/sequence/1"}, "130999");
    row("sequence 2", {"/latasrgb/sequence/2"}, "135999");
    row("sequence 3", {"/latasrgb/sequence/3"}, "140999");
    row("sequence 4", {"/latasrgb/sequence/4"}, "142999");
    row("audio", {"/latasrgb/audio"}, "888999");
    // Activation sends its black preset on the unlock tick, 100 ms later.
    row("activate", {"/latasrgb/activate"}, "999700");
    row("reset", {"/latasrgb/reset"}, "999999");
}

void TestRemoteOsc::eachAddressPressesItsControl()
{
    QFETCH(QByteArrayList, addresses);
    QFETCH(QByteArray, bytes);
    OscRig osc;
    QCOMPARE(osc.rig.activate(), QByteArray("700"));
    ModalBoxes boxes;

    QList<QByteArray> packets;
    Presses expected;
    for (const QByteArray &address : addresses) {
        packets.append(message(address));
        expected.append(pressAtOscAddress(address.toStdString())->control);
    }
    QCOMPARE(osc.pressesOf(packets, expected.size()), expected);
    osc.rig.clock.advanceBy(100ms);
    QCOMPARE(osc.boardBytes(bytes), bytes);
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(osc.log, QStringList());
}

// Each control of the remote-control table: its address presses it on the selected channels,
// and the same address with a channel after "/latasrgb/" on that channel alone.
void TestRemoteOsc::everyControlOfTheTableHasItsAddresses()
{
    for (const RemoteControlEntry &entry : remoteControls()) {
        QCOMPARE(oscAddress(entry.control), entry.oscAddress);
        QCOMPARE(pressAtOscAddress(entry.oscAddress), (RemotePress {entry.control, 0}));
        const std::string rest(entry.oscAddress.substr(std::string_view("/latasrgb/").size()));
        for (int channel = 1; channel <= kRemoteChannels; ++channel) {
            const std::string address = "/latasrgb/" + std::to_string(channel) + "/" + rest;
            QCOMPARE(pressAtOscAddress(address), (RemotePress {entry.control, channel}));
        }
        for (const char *wrong : {"/latasrgb/0/", "/latasrgb/5/", "/latasrgb/12/", "/latasrgb//"})
            QCOMPARE(pressAtOscAddress(wrong + rest), std::nullopt);
    }
}

void TestRemoteOsc::everyPresetOfTheTableReachesTheBoard_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < kPresetCount; ++row)
        QTest::newRow(kPresets[row].oscName) << row;
}

// Each row of the presets' table by its address, "/latasrgb/preset/" and the row's OSC name:
// the board receives the row's code.
void TestRemoteOsc::everyPresetOfTheTableReachesTheBoard()
{
    QFETCH(int, row);
    const Preset &preset = kPresets[row];
    OscRig osc;
    QCOMPARE(osc.rig.activate(), QByteArray("700"));
    const QByteArray address = QByteArray("/latasrgb/preset/") + preset.oscName;
    QCOMPARE(osc.pressesOf({message(address)}, 1).size(), 1);
    const QByteArray bytes = QByteArray(commandDigits(preset.command)) + "999";
    QCOMPARE(osc.boardBytes(bytes), bytes);
}

void TestRemoteOsc::firstArgumentDecidesThePress_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("presses");
    QTest::addColumn<bool>("logged");
    const auto row = [](const char *name, QByteArray packet, bool presses, bool logged = false) {
        QTest::newRow(name) << packet << presses << logged;
    };
    row("no type tags", bareMessage(kRed), true);
    row("no argument", message(kRed), true);
    row("true", message(kRed, "T"), true);
    row("false", message(kRed, "F"), false);
    row("int 1", message(kRed, "i", int32(1)), true);
    row("int 0", message(kRed, "i", int32(0)), false);
    row("int -1", message(kRed, "i", int32(-1)), true);
    row("int64 0", message(kRed, "h", int64(0)), false);
    // Zero in its low 32 bits: a reading cut to 32 bits would take it for a release.
    row("int64 2^40", message(kRed, "h", int64(qint64(1) << 40)), true);
    row("float 1", message(kRed, "f", float32(1.0f)), true);
    row("float 0.25", message(kRed, "f", float32(0.25f)), true);
    row("float 0", message(kRed, "f", float32(0.0f)), false);
    row("float -0", message(kRed, "f", float32(-0.0f)), false);
    row("float NaN", message(kRed, "f", float32(std::numeric_limits<float>::quiet_NaN())), false,
        true);
    row("double 1", message(kRed, "d", float64(1.0)), true);
    row("double 0", message(kRed, "d", float64(0.0)), false);
    row("string", message(kRed, "s", string("1")), false, true);
    row("nil", message(kRed, "N"), false, true);
    row("blob", message(kRed, "b", int32(4) + "abcd"), false, true);
    row("0 then true", message(kRed, "iT", int32(0)), false);
    row("true then 0", message(kRed, "Ti", int32(0)), true);
}

void TestRemoteOsc::firstArgumentDecidesThePress()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, presses);
    QFETCH(bool, logged);
    OscRig osc;
    osc.rig.activate();

    QCOMPARE(osc.pressesOf({packet}, presses ? 1 : 0),
        presses ? Presses {RemoteControl::PresetRed} : Presses {});
    const QByteArray bytes = presses ? "750999" : "999";
    QCOMPARE(osc.boardBytes(bytes), bytes);
    QCOMPARE(osc.log.size(), logged ? 1 : 0);
}

void TestRemoteOsc::bundlesRunTheirMessagesAtOnceInOrder_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray red = message(kRed);
    const QByteArray green = message("/latasrgb/preset/green");
    const QByteArray blue = message("/latasrgb/preset/blue");
    QTest::newRow("three") << bundle({red, green, blue}) << QByteArray("750800850999");
    QTest::newRow("reversed") << bundle({blue, green, red}) << QByteArray("850800750999");
    QTest::newRow("nested") << bundle({red, bundle({green, bundle({blue})})})
                            << QByteArray("750800850999");
    QTest::newRow("released and unknown ones skipped")
        << bundle({red, message("/latasrgb/preset/green", "i", int32(0)), message("/nope"), blue})
        << QByteArray("750850999");
    // Time tags are not honoured: a bundle for an hour later runs now.
    QTest::newRow("time tag in an hour")
        << bundle({green}, (quint64(QDateTime::currentSecsSinceEpoch() + 2208988800 + 3600)) << 32)
        << QByteArray("800999");
    QTest::newRow("a message with a bad blob skipped")
        << bundle({red, message(kRed, "bb", int32(0x7ffffff0)), blue}) << QByteArray("750850999");
    QTest::newRow("empty") << bundle({}) << QByteArray("999");
    QTest::newRow(qPrintable(QString("%1 deep").arg(kMaxOscBundleDepth)))
        << nested(red, kMaxOscBundleDepth) << QByteArray("750999");
}

void TestRemoteOsc::bundlesRunTheirMessagesAtOnceInOrder()
{
    QFETCH(QByteArray, packet);
    QFETCH(QByteArray, bytes);
    OscRig osc;
    osc.rig.activate();

    osc.pressesOf({packet}, (bytes.size() - 3) / 3);
    QCOMPARE(osc.boardBytes(bytes), bytes);
}

void TestRemoteOsc::malformedPacketsPressNothing_data()
{
    QTest::addColumn<QByteArray>("packet");
    const QByteArray red = message(kRed);
    const auto row
        = [](const char *name, const QByteArray &packet) { QTest::newRow(name) << packet; };
    row("empty datagram", QByteArray());
    row("size not a multiple of 4", red.left(red.size() - 1));
    row("truncated address", QByteArray("/latasrgb/preset/red").left(20));
    row("truncated type tags", string(kRed) + ",iii");
    row("type tags without comma", string(kRed) + string("T"));
    row("unknown type tag", message(kRed, "x", int32(1)));
    row("argument missing", message(kRed, "i"));
    row("int64 cut short", message(kRed, "h", int32(1)));
    row("string argument unterminated", message(kRed, "s", "abcd"));
    // oscpack does not stop at a blob too large for its message: none of these may press, read
    // outside the packet or crash.
    row("huge blob size", message(kRed, "b", int32(0x7ffffff0)));
    row("negative blob size", message(kRed, "b", int32(-4)));
    row("blob size missing", message(kRed, "b"));
    row("huge blob, then true", message(kRed, "bT", int32(0x7ffffff0)));
    row("huge blob, then a blob", message(kRed, "bb", int32(0x27efffff) + int32(4)));
    // The address ends with the first group of four bytes that ends in a zero byte.
    row("zero inside the address, then blobs",
        QByteArray("/abcd\0fghij\0", 12) + string(",bb") + int32(0x27efffff) + int32(4));
    row("bundle too short", string("#bundle") + int32(0));
    row("bundle misspelt", string("#bundlx") + int64(1) + int32(red.size()) + red);
    row("message starting with #", message("#latasrgb"));
    row("element size beyond the end", string("#bundle") + int64(1) + int32(1024) + red);
    row("element size not a multiple of 4", string("#bundle") + int64(1) + int32(7) + red);
    row("element size negative", string("#bundle") + int64(1) + int32(-8) + red);
    // oscpack alone would stay on this element for ever.
    row("element size -4", string("#bundle") + int64(1) + int32(4) + int32(0) + int32(-4));
    row("element size 0", string("#bundle") + int64(1) + int32(0));
    row("element cut short", string("#bundle") + int64(1) + int32(8) + red);
    row("good message, then a bad one", bundle({red, message(kRed, "x")}));
    row(qPrintable(QString("%1 deep").arg(kMaxOscBundleDepth + 1)),
        nested(red, kMaxOscBundleDepth + 1));
    row("100 deep", nested(red, 100));
    row("64 KiB of 0xff", QByteArray(65504, '\xff'));
    row("64 KiB address", message(QByteArray(65490, 'a')));
    row("raw bytes in the address", message("/latasrgb/\x1b[2J\x07preset\xff/red"));
}

void TestRemoteOsc::malformedPacketsPressNothing()
{
    QFETCH(QByteArray, packet);
    OscRig osc;
    osc.rig.activate();

    QCOMPARE(osc.pressesOf({packet}), Presses());
    QCOMPARE(osc.boardBytes("999"), QByteArray("999"));
    // One line at most, every byte of it printable.
    QVERIFY2(osc.log.size() <= 1, qPrintable(osc.log.join('\n')));
    for (const QString &line : std::as_const(osc.log)) {
        QVERIFY(line.size() < 120);
        for (const QChar c : line)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7f, qPrintable(line));
    }
}

void TestRemoteOsc::ignoredAddressesAreLoggedOnceEachAndBounded()
{
    OscRig osc;
    osc.rig.activate();

    osc.pressesOf({message("/nope"), message("/nope"), message(kRed, "s", string("on")),
        message("/nope", "T"), message("/x\x1b\"\\" + QByteArray(60, 'y'))});
    QCOMPARE(osc.log,
        (QStringList {
            R"(OSC: ignored "/nope": unknown address)",
            R"(OSC: ignored "/latasrgb/preset/red": first argument of type 's')",
            R"(OSC: ignored "/x\x1b\x22\x5c)" + QString(34, 'y') + R"(...": unknown address)",
        }));

    // However many addresses a sender tries, the lines, and what is kept to write each once, end.
    osc.log.clear();
    QList<QByteArray> packets;
    for (int i = 0; i < int(OnceLog::kMaxKeys) + 20; ++i)
        packets.append(message("/unknown/" + QByteArray::number(i)));
    osc.pressesOf(packets);
    osc.pressesOf(packets);
    QCOMPARE(osc.log.size(), int(OnceLog::kMaxKeys) - 3 + 1);
    QCOMPARE(osc.log.last(), QString("OSC: more addresses were ignored; not logged"));
}

void TestRemoteOsc::lockedButtonsStayLocked()
{
    OscRig osc;
    ModalBoxes boxes;
    const RemoteControl locked[]
        = {RemoteControl::PresetBlack, RemoteControl::PresetRed, RemoteControl::PresetGreen,
            RemoteControl::PresetBlue, RemoteControl::RedUp, RemoteControl::RedDown,
            RemoteControl::GreenUp, RemoteControl::GreenDown, RemoteControl::BlueUp,
            RemoteControl::BlueDown, RemoteControl::PcSequence, RemoteControl::Sequence1};
    QList<QByteArray> packets;
    for (const RemoteControl control : locked)
        packets.append(message(addressOf(control)));

    // Pressed before "Activar": nothing happens, not even an error box for the closed port.
    QCOMPARE(osc.pressesOf(packets, std::size(locked), RemoteControl::Activate).size(),
        qsizetype(std::size(locked)));
    osc.rig.clock.advanceBy(100ms);
    QCOMPARE(osc.boardBytes("700"), QByteArray("700"));
    QCOMPARE(boxes.texts(), QStringList());

    // Unlocked, the same presses reach the board.
    osc.pressesOf({message(kRed), message("/latasrgb/red/down")}, 2);
    QCOMPARE(osc.boardBytes("750444999"), QByteArray("750444999"));
}

void TestRemoteOsc::pressOnAFailingPortGivesOneBox()
{
    OscRig osc;
    osc.rig.activate();
    osc.rig.board.unplug();
    ModalBoxes boxes;

    // A click on the button gives one box ...
    osc.rig.window->findChild<QAbstractButton *>("presetRedButton")->click();
    QCOMPARE(boxes.texts(),
        QStringList {QString("WriteFile function failed (win error code: %1)").arg(EIO)});
    // ... and so does the press.
    QCOMPARE(osc.pressesOfAlone(message(kRed), 1), Presses {RemoteControl::PresetRed});
    QCOMPARE(boxes.texts().size(), 2);
    QCOMPARE(boxes.texts()[1], boxes.texts()[0]);
    QCOMPARE(boxes.deepest(), 1);
}

void TestRemoteOsc::pressesWhileABoxIsOpenAreDropped()
{
    OscRig osc;
    osc.rig.activate();
    QByteArray underTheBox;
    bool arrived = false;
    ModalBoxes boxes([&](QWidget &box) {
        // The box is open: presses arrive, and nothing comes of them.
        for (int i = 0; i < 3; ++i)
            osc.send(message(kRed));
        osc.send(message("/latasrgb/preset/fuchsia"));
        arrived = QTest::qWaitFor([&] { return osc.pressed.size() == 4; }, 10000);
        underTheBox = osc.rig.board.takeBytes();
        ModalBoxes::closeNormally(box);
    });
    osc.pressed.clear();
    osc.rig.window->findChild<QAction *>("actionAbout")->trigger();

    QVERIFY(arrived);
    QCOMPARE(osc.pressed.size(), 4);
    QCOMPARE(boxes.records().size(), 1);
    QCOMPARE(underTheBox + osc.rig.board.takeBytes(), QByteArray());
    // Once it has closed, the next press is clicked.
    osc.pressesOf({message(kRed)}, 1);
    QCOMPARE(osc.boardBytes("750999"), QByteArray("750999"));
}

void TestRemoteOsc::pressesUnderTheErrorBoxOfAPressAreDropped()
{
    OscRig osc;
    osc.rig.activate();
    osc.rig.board.unplug();
    bool arrived = false;
    ModalBoxes boxes;
    boxes.setHandler([&](QWidget &box) {
        // The box that the first press opened: the presses that arrive under it are dropped, not
        // clicked once it has closed (each would open the same box again).
        if (boxes.records().size() == 1) {
            for (int i = 0; i < 3; ++i)
                osc.send(message(kRed));
            arrived = QTest::qWaitFor([&] { return osc.pressed.size() == 3; }, 10000);
        }
        ModalBoxes::closeNormally(box);
    });

    QCOMPARE(osc.pressesOfAlone(message(kRed), 4), Presses(4, RemoteControl::PresetRed));
    QVERIFY(arrived);
    // ("Activar" on the open port only starts the unlock timer, which the virtual clock holds: a
    // marker that sends nothing.)
    QCOMPARE(osc.pressesOf({}, 0, RemoteControl::Activate), Presses());
    QCOMPARE(boxes.texts(),
        QStringList {QString("WriteFile function failed (win error code: %1)").arg(EIO)});
}

void TestRemoteOsc::aFloodOfDatagramsPressesEveryOne()
{
    OscRig osc;
    osc.rig.activate();
    const int count = OscReceiver::kDatagramsPerTurn * 3 + 1;
    const QList<QByteArray> packets(count, message("/latasrgb/preset/aqua"));

    QCOMPARE(osc.pressesOf(packets, count).size(), count);
    const QByteArray bytes = QByteArray("155").repeated(count) + "999";
    QCOMPARE(osc.boardBytes(bytes), bytes);
}

void TestRemoteOsc::pressesBeyondThoseWaitingAreDropped()
{
    OscRig osc;
    osc.rig.activate();
    const int count = OscReceiver::kMaxWaitingPresses + 20;
    const QByteArray packet = bundle(QList<QByteArray>(count, message("/latasrgb/preset/aqua")));

    // One datagram's presses are all waiting at once: those beyond the bound are dropped. (Alone:
    // a marker right behind would find no room either.)
    QCOMPARE(osc.pressesOfAlone(packet, OscReceiver::kMaxWaitingPresses).size(),
        OscReceiver::kMaxWaitingPresses);
    QCOMPARE(osc.pressesOf({}), Presses());
    const QByteArray bytes = QByteArray("155").repeated(OscReceiver::kMaxWaitingPresses) + "999";
    QCOMPARE(osc.boardBytes(bytes), bytes);
    QTRY_COMPARE_WITH_TIMEOUT(osc.log,
        QStringList {"OSC: 20 presses lost in the last second: too many at once (20 beyond the 256 "
                     "presses waiting)"},
        10000);
}

void TestRemoteOsc::listeningAsksForALargeReceiveBuffer()
{
    // More than a socket gets unasked (Linux: net.core.rmem_default), however much of the
    // asked size the system grants.
    QUdpSocket plain;
    QVERIFY(plain.bind(QHostAddress::LocalHost, 0));
    const int unasked = plain.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    OscRig osc;
    QVERIFY2(osc.remote.osc()->receiveBufferSize() > unasked,
        qPrintable(QString("%1 bytes, %2 unasked")
                       .arg(osc.remote.osc()->receiveBufferSize())
                       .arg(unasked)));
}

void TestRemoteOsc::aFloodTheSystemDropsIsCountedAndSaid()
{
    // A small receive buffer, and this thread sends without reading: the system drops most of
    // the datagrams, and the line counts each one that was not pressed.
    OscRig osc;
    osc.rig.activate();
    const int buffer = osc.remote.osc()->setReceiveBufferSize(4096);
    QVERIFY2(buffer <= 16 * 1024, qPrintable(QString::number(buffer)));
    const int sent = 2000;
    for (int i = 0; i < sent; ++i)
        osc.send(message("/latasrgb/preset/aqua"));

    QTRY_VERIFY_WITH_TIMEOUT(!osc.log.isEmpty(), 10000);
    const qsizetype pressed = osc.pressed.size();
    QVERIFY2(pressed > 0 && pressed < sent / 2, qPrintable(QString::number(pressed)));
    QCOMPARE(osc.log,
        QStringList {QString("OSC: %1 presses lost in the last second: too many at once (%1 "
                             "dropped by the system, its receive buffer of %2 KiB full)")
                         .arg(countText(sent - pressed), countText(buffer / 1024))});
    QCOMPARE(
        osc.boardBytes(QByteArray("155").repeated(pressed)), QByteArray("155").repeated(pressed));
}

void TestRemoteOsc::lossesAreSaidOnceASecondWithTheirCounts()
{
    QStringList lines;
    LossLog losses(QStringLiteral("OSC"), [&](const QString &line) { lines.append(line); });

    // The counts of one second come in one line, by reason in the order they first came.
    losses.add(1200, QStringLiteral("for one reason"));
    losses.add(0, QStringLiteral("for nothing"));
    losses.add(3, QStringLiteral("for another"));
    losses.add(34, QStringLiteral("for one reason"));
    QCOMPARE(lines, QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 1, 10000);
    QCOMPARE(lines[0],
        QString("OSC: 1,237 presses lost in the last second: too many at once (1,234 for one "
                "reason; 3 for another)"));

    // The next loss starts the next second, and its line counts only its own.
    losses.add(1, QStringLiteral("for another"));
    QCOMPARE(lines.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 2, 10000);
    QCOMPARE(lines[1],
        QString("OSC: 1 press lost in the last second: too many at once (1 for another)"));
}

// Today's addresses act on the selected channels; "/latasrgb/N/..." on channel N alone, whatever
// is selected.
void TestRemoteOsc::addressesOfAChannelActOnItAlone()
{
    CansRig cans(3);
    cans.activateAll();
    RemotePresses remote(onAFreePort());
    remote.pressOn(cans.channels.get());
    QSignalSpy pressed(remote.osc(), &OscReceiver::pressed);
    QUdpSocket sender;
    const auto send = [&](const QList<QByteArray> &addresses) {
        pressed.clear();
        for (const QByteArray &address : addresses)
            sender.writeDatagram(message(address), QHostAddress::LocalHost, remote.osc()->port());
        QVERIFY(QTest::qWaitFor([&] { return pressed.size() == addresses.size(); }, 10000));
    };
    QList<QByteArray> bytes {"", "", "", ""};
    const auto received = [&](const QList<QByteArray> &expected) {
        // Each board has read its whole codes once it has as many bytes as expected.
        (void)QTest::qWaitFor(
            [&] {
                const QList<QByteArray> taken = cans.takeBytes();
                for (int i = 0; i < 4; ++i)
                    bytes[i] += taken[i];
                return bytes == expected;
            },
            5000);
        const QList<QByteArray> got = bytes;
        bytes = {"", "", "", ""};
        return got;
    };

    cans.channels->show(1);
    send({"/latasrgb/preset/red", "/latasrgb/2/preset/blue", "/latasrgb/3/sequence/2"});
    QCOMPARE(received({"750", "850", "135", ""}), (QList<QByteArray> {"750", "850", "135", ""}));
    cans.channels->toggleSelected(3);
    send({"/latasrgb/reset", "/latasrgb/1/red/down"});
    QCOMPARE(received({"999444", "", "999", ""}), (QList<QByteArray> {"999444", "", "999", ""}));
    QCOMPARE(cans.can(2).levelText(2), QStringLiteral("255"));
}

QTEST_MAIN(TestRemoteOsc)
#include "tst_remote_osc.moc"
