// The serial link below the window: the POSIX backend on a pseudo-terminal, the port component's
// setters on an open and a closed port, its errors, port names and the system's port list.
#include "busy_clock.h"
#include "com_error_texts.h"
#include "com_port.h"
#include "com_port_error.h"
#include "command_codes.h"
#include "fake_system.h"
#include "flaky_device.h"
#include "port_devices.h"
#include "port_dialog.h"
#include "port_list.h"
#include "pty_controller.h"
#include "serial_device_posix.h"
#include "serial_device_posix_baud.h"
#include "unprivileged_scope.h"
#include "virtual_scheduler.h"

#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <type_traits>

// A device owns its descriptor or handle: a copy would close it twice.
static_assert(!std::is_copy_constructible_v<serial::PosixDevice>);
static_assert(!std::is_copy_assignable_v<serial::PosixDevice>);
static_assert(!std::is_copy_constructible_v<FlakyDevice>);

namespace {

struct OpenPort
{
    OpenPort()
    {
        port.setPortName(board.path());
        port.open();
    }
    PtyController board;
    ComPort port {std::make_unique<serial::PosixDevice>()};
};

// A line for the output that takes as many bytes as it has room for.
struct FakeLine
{
    QByteArray received;
    std::size_t room = 0;

    serial::WriteSome writeSome()
    {
        return [this](const char *data, std::size_t size) {
            const std::size_t taken = std::min(size, room);
            received.append(data, qsizetype(taken));
            room -= taken;
            return taken;
        };
    }
};

// An output queue on a clock of its own that moves only when the close pauses: it drains at a
// given rate, or never.
struct FakeQueue final : serial::OutputQueue
{
    double queued = 0;
    double drainedPerMs = 0;
    std::chrono::milliseconds elapsed {0};
    int discards = 0;

    long queuedBytes() override { return long(std::ceil(queued)); }
    void pause() override
    {
        elapsed += std::chrono::milliseconds(2);
        queued = std::max(0.0, queued - 2 * drainedPerMs);
    }
    Clock::time_point now() override { return Clock::time_point(elapsed); }
    void discard() override
    {
        ++discards;
        queued = 0;
    }
};

std::vector<std::string> namesOf(const std::vector<serial::PortEntry> &ports)
{
    std::vector<std::string> names;
    for (const serial::PortEntry &port : ports)
        names.push_back(port.name);
    return names;
}

QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

// A line at any rate, with one stop bit and no parity, or two and even parity.
LineSettings lineAt(int baud, bool twoStopBitsAndParity)
{
    LineSettings settings;
    settings.baudRate = BaudCustom;
    settings.customBaudRate = baud;
    if (twoStopBitsAndParity) {
        settings.stopBits = TwoStop;
        settings.parity = EvenParity;
    }
    return settings;
}

} // namespace

class TestLink : public QObject
{
    Q_OBJECT

private slots:
    void termiosOfTheSettings_data();
    void termiosOfTheSettings();
    void everyListedRateReachesTheDevice();
    void whatTheDeviceCannotDoIsRefused();
    void writesGoOutAsTheyAre();
    void writesReachTheLineWhole_data();
    void writesReachTheLineWhole();
    void failingLineKeepsWhatWaits();
    void outputLimitIsASecondOfTheLine_data();
    void outputLimitIsASecondOfTheLine();
    void stalledLineKeepsTheOutput_data();
    void stalledLineKeepsTheOutput();
    void backgroundFailureIsToldOnce();
    void greetingIsFoundInWhatIsRead_data();
    void greetingIsFoundInWhatIsRead();
    void usbSerialPortsMayRestartTheirBoard_data();
    void usbSerialPortsMayRestartTheirBoard();
    void codesWaitForABoardThatRestarts_data();
    void codesWaitForABoardThatRestarts();
    void heldCodesAreBounded();
    void closingWhileTheBoardStarts_data();
    void closingWhileTheBoardStarts();
    void unheardBoardIsWaitedForUpToTheBound_data();
    void unheardBoardIsWaitedForUpToTheBound();
    void writeTimeOuts_data();
    void writeTimeOuts();
    void closeWaitsBoundedForQueuedOutput_data();
    void closeWaitsBoundedForQueuedOutput();
    void openFailures_data();
    void openFailures();
    void hintsSayWhatToDo_data();
    void hintsSayWhatToDo();
    void portNamesAsDevicePaths_data();
    void portNamesAsDevicePaths();
    void settersOnAClosedPortOnlyStore();
    void heldBackConfigurationIsWrittenOnce();
    void refusedSettingIsNotKept_data();
    void refusedSettingIsNotKept();
    void closeOfAGoneDevice();
    void closeLetsTheWrittenCodesLeave();
    void closeLetsTheWaitingCodesLeave();
    void closeLeavesTheLineAsItFoundIt_data();
    void closeLeavesTheLineAsItFoundIt();
    void killedHolderLeavesTheBoardOpenable();
    void portListFromSysfs();
    void usbSerialDevicesOfTheList();
    void portDescriptions_data();
    void portDescriptions();
    void windowsPortEntries_data();
    void windowsPortEntries();
    void namesOfTheSameDevice_data();
    void namesOfTheSameDevice();
    void portNamesAreSortedWithoutRegardToCase();
    void unreadablePortListGivesTheReadingError();
};

void TestLink::termiosOfTheSettings_data()
{
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("flow");
    QTest::addColumn<uint>("cflag");
    QTest::addColumn<uint>("iflag");

    const uint none = 0;
    QTest::newRow("8N1") << int(Data8) << int(OneStop) << int(NoParity) << int(NoFlow) << uint(CS8)
                         << none;
    QTest::newRow("7E2") << int(Data7) << int(TwoStop) << int(EvenParity) << int(NoFlow)
                         << uint(CS7 | PARENB | CSTOPB) << none;
    QTest::newRow("5O1.5") << int(Data5) << int(OneAndHalfStop) << int(OddParity) << int(NoFlow)
                           << uint(CS5 | PARENB | PARODD | CSTOPB) << none;
    QTest::newRow("6 mark") << int(Data6) << int(OneStop) << int(MarkParity) << int(NoFlow)
                            << uint(CS6 | PARENB | PARODD | CMSPAR) << none;
    QTest::newRow("8 space") << int(Data8) << int(OneStop) << int(SpaceParity) << int(NoFlow)
                             << uint(CS8 | PARENB | CMSPAR) << none;
    QTest::newRow("hardware") << int(Data8) << int(OneStop) << int(NoParity) << int(HardwareFlow)
                              << uint(CS8 | CRTSCTS) << none;
    QTest::newRow("software") << int(Data8) << int(OneStop) << int(NoParity) << int(SoftwareFlow)
                              << uint(CS8) << uint(IXON | IXOFF);
}

void TestLink::termiosOfTheSettings()
{
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    QFETCH(int, parity);
    QFETCH(int, flow);
    QFETCH(uint, cflag);
    QFETCH(uint, iflag);
    LineSettings settings;
    settings.dataBits = DataBits(dataBits);
    settings.stopBits = StopBits(stopBits);
    settings.parity = Parity(parity);
    settings.flow = withFlowControl(settings.flow, FlowControl(flow));

    // Start from a cooked terminal with every line flag set: all of it must be replaced.
    termios tio {};
    tio.c_cflag = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    tio.c_iflag = ICRNL | IXON | IXOFF | INPCK;
    tio.c_oflag = OPOST;
    tio.c_lflag = ICANON | ECHO | ISIG;
    serial::configureTermios(tio, settings);
    const tcflag_t mask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    QCOMPARE(uint(tio.c_cflag & mask), cflag);
    QCOMPARE(uint(tio.c_iflag & (IXON | IXOFF | ICRNL | INPCK)), iflag);
    QCOMPARE(uint(tio.c_cflag & (CREAD | CLOCAL)), uint(CREAD | CLOCAL));
    QCOMPARE(uint(tio.c_oflag & OPOST), 0u);
    QCOMPARE(uint(tio.c_lflag & (ICANON | ECHO | ISIG)), 0u);
    QCOMPARE(uint(tio.c_cc[VSTART]), 17u);
    QCOMPARE(uint(tio.c_cc[VSTOP]), 19u);
}

void TestLink::everyListedRateReachesTheDevice()
{
    // Each setter on the open port applies at once; rates outside the termios table go
    // through the arbitrary-rate interface.
    OpenPort open;
    for (int rate = BaudCustom; rate <= Baud256000; ++rate) {
        open.port.setBaudRate(BaudRate(rate));
        QCOMPARE(open.board.baudRate(), baudRateValue(BaudRate(rate), 9600));
    }
    open.port.setStopBits(TwoStop);
    open.port.setFlowControl(withFlowControl(open.port.flowControl(), HardwareFlow));
    QCOMPARE(uint(open.board.settings().c_cflag & (CSTOPB | CRTSCTS)), uint(CSTOPB | CRTSCTS));
}

void TestLink::whatTheDeviceCannotDoIsRefused()
{
    // A pseudo-terminal carries only 8 bits without parity: asking more fails, it is not dropped.
    OpenPort open;
    const QString refused
        = QString("SetCommState function failed (win error code: %1)").arg(EINVAL);
    QCOMPARE(failureOf([&] { open.port.setDataBits(Data7); }), refused);
    QCOMPARE(open.port.dataBits(), Data8); // what the device refused is not kept
    QCOMPARE(failureOf([&] { open.port.setDataBits(Data7); }), refused);
    QCOMPARE(failureOf([&] { open.port.setParity(EvenParity); }), refused);
    open.port.setParity(NoParity);

    // Termios has no DSR output flow.
    FlowSettings dsr = open.port.flowControl();
    dsr.outDsrFlow = true;
    QCOMPARE(failureOf([&] { open.port.setFlowControl(dsr); }), refused);
    // The link stays open on the settings the device took.
    QVERIFY(open.port.isOpen());
    QVERIFY(!open.port.flowControl().outDsrFlow);
}

void TestLink::writesGoOutAsTheyAre()
{
    OpenPort open;
    QCOMPARE(open.port.write("999"), 3);
    QCOMPARE(open.port.write("111"), 3);
    QCOMPARE(open.board.takeBytes(), QByteArray("999111"));
}

void TestLink::writesReachTheLineWhole_data()
{
    // Steps: "+N" gives the line room for N more bytes, "stall" tells the output that the line
    // has taken nothing for a second, "move" offers what waits, "hold", "release" and "drop"
    // hold the output, release it and drop what it held, a number writes that code. After each
    // step but "+N": the bytes waiting, or "refused". The output lets 9 bytes wait.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("waiting");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("room for all") << QStringList {"+10", "700", "750"} << QStringList {"", ""}
                                  << QByteArray("700750");
    QTest::newRow("a cut code's rest goes first")
        << QStringList {"+2", "800", "+10", "850"} << QStringList {"0", ""} << QByteArray("800850");
    QTest::newRow("nothing new goes behind what waits")
        << QStringList {"+2", "800", "850", "+1", "700", "+20", "move"}
        << QStringList {"0", "0850", "850700", ""} << QByteArray("800850700");
    QTest::newRow("past the limit a code is refused whole")
        << QStringList {"700", "750", "800", "850", "+20", "999"}
        << QStringList {"700", "700750", "700750800", "refused", ""} << QByteArray("700750800999");
    QTest::newRow("a stalled line refuses until it moves")
        << QStringList {"700", "stall", "750", "move", "+1", "800", "+20", "move"}
        << QStringList {"700", "700", "refused", "700", "00800", ""} << QByteArray("700800");
    QTest::newRow("held codes wait for the release, then go together")
        << QStringList {"+20", "hold", "700", "750", "move", "release", "move"}
        << QStringList {"", "700", "700750", "700750", "700750", ""} << QByteArray("700750");
    QTest::newRow("what waited before the hold goes on alone")
        << QStringList {"+2", "800", "hold", "850", "+10", "move", "release", "move"}
        << QStringList {"0", "0", "0850", "850", "850", ""} << QByteArray("800850");
    QTest::newRow("held codes count towards the limit")
        << QStringList {"hold", "700", "750", "800", "850", "release", "+20", "move"}
        << QStringList {"", "700", "700750", "700750800", "refused", "700750800", ""}
        << QByteArray("700750800");
    QTest::newRow("a dropped hold keeps what waited before it")
        << QStringList {"+2", "800", "hold", "850", "drop", "+10", "move", "750"}
        << QStringList {"0", "0", "0850", "0", "", ""} << QByteArray("800750");
}

// Codes reach the line whole and in order, what waits goes first, and what waits is bounded.
void TestLink::writesReachTheLineWhole()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, waiting);
    QFETCH(QByteArray, line);
    FakeLine fake;
    serial::Output output;
    output.setLimit(9);
    QStringList after;
    for (const QString &step : steps) {
        if (step.startsWith('+')) {
            fake.room += step.mid(1).toUInt();
            continue;
        }
        if (step == "stall") {
            output.markStalled();
        } else if (step == "hold") {
            output.hold();
        } else if (step == "release") {
            output.release();
        } else if (step == "drop") {
            output.dropHeld();
        } else if (step == "move") {
            output.move(fake.writeSome());
        } else {
            try {
                output.write(step.toLatin1().constData(), 3, fake.writeSome());
            } catch (const serial::SerialError &error) {
                QCOMPARE(error.operation(), serial::Operation::Write);
                QCOMPARE(error.osCode(), ETIMEDOUT);
                after.append("refused");
                continue;
            }
        }
        after.append(QString::fromStdString(output.waiting()));
    }
    QCOMPARE(after, waiting);
    QCOMPARE(fake.received, line);
}

// An error of the OS passes through, the code it came with is not kept, and what waited still
// waits; a close offers it once more.
void TestLink::failingLineKeepsWhatWaits()
{
    FakeLine fake;
    serial::Output output;
    fake.room = 1;
    output.write("750", 3, fake.writeSome());
    const serial::WriteSome failing = [](const char *, std::size_t) -> std::size_t {
        throw serial::SerialError(serial::Operation::Write, EIO);
    };
    try {
        output.write("800", 3, failing);
        QFAIL("the OS's error should pass");
    } catch (const serial::SerialError &error) {
        QCOMPARE(error.osCode(), EIO);
    }
    QCOMPARE(QByteArray::fromStdString(output.waiting()), QByteArray("50"));
    QVERIFY(!output.stalled());

    FakeQueue queue; // the driver's queue is empty
    fake.room = 5;
    serial::drainOutput(queue, LineSettings(), output.waiting(), fake.writeSome());
    QCOMPARE(fake.received, QByteArray("750"));
    QCOMPARE(int(queue.elapsed.count()), 0);
}

void TestLink::outputLimitIsASecondOfTheLine_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("twoStopBitsAndParity");
    QTest::addColumn<int>("bytes");
    QTest::newRow("9600 8N1: 320 codes") << 9600 << false << 960;
    QTest::newRow("9600, 12 bits a byte") << 9600 << true << 800;
    QTest::newRow("115200") << 115200 << false << 11520;
    QTest::newRow("110: the least") << 110 << false << 16;
    QTest::newRow("no speed") << 0 << false << 16;
}

void TestLink::outputLimitIsASecondOfTheLine()
{
    QFETCH(int, baud);
    QFETCH(bool, twoStopBitsAndParity);
    QFETCH(int, bytes);
    const LineSettings settings = lineAt(baud, twoStopBitsAndParity);
    QCOMPARE(serial::outputLimit(settings), std::size_t(bytes));
}

void TestLink::stalledLineKeepsTheOutput_data()
{
    // How the line is held from the start: "stop" (the board stops reading: the kernel's queue is
    // full), "xoff" (the board sent XOFF), "slow" (full, and the board then reads 4 bytes each
    // round while the program writes two codes). Freed after 3 s (0: drained only at the end,
    // the clock standing still). Every millisecond of the clock (or round) one more code.
    QTest::addColumn<QString>("hold");
    QTest::addColumn<int>("freedAtMs");
    QTest::addColumn<int>("accepted"); // -1: some, not all
    QTest::addColumn<QList<int>>("timedOutAtMs");
    QTest::newRow("reader stopped, drains after 3 s") << "stop" << 3000 << 320 << QList<int> {1000};
    QTest::newRow("XOFF from the board, XON after 3 s")
        << "xoff" << 3000 << 320 << QList<int> {1000};
    QTest::newRow("slow-draining line") << "slow" << 0 << -1 << QList<int> {};
}

// A line that stops taking bytes or takes them slowly: nothing waits on it (the GUI thread never
// waits as long as 50 ms); a second of the line (320 codes at 9600 baud) waits and the writes
// beyond it fail at once; the line that has taken nothing for a second is told once, in the
// background, and refuses writes until it moves; once it drains, every code that waited arrives
// whole and in order.
void TestLink::stalledLineKeepsTheOutput()
{
    QFETCH(QString, hold);
    QFETCH(int, freedAtMs);
    QFETCH(int, accepted);
    QFETCH(QList<int>, timedOutAtMs);
    VirtualScheduler clock;
    PtyController board;
    ComPort port(std::make_unique<serial::PosixDevice>(), clock);
    port.setPortName(board.path());
    port.open();
    qint64 written = 0;
    QList<int> timedOut;
    QStringList otherFailures;
    connect(&port, &ComPort::bytesWritten, &port, [&](qint64 bytes) { written += bytes; });
    connect(&port, &ComPort::errorOccurred, &port, [&](const ComPortError &error) {
        if (error.message()
            == QString("WriteFile function failed (win error code: %1)").arg(ETIMEDOUT))
            timedOut.append(int(clock.now().count()));
        else
            otherFailures.append(error.message());
    });
    if (hold == "xoff") {
        port.setFlowControl(withFlowControl(port.flowControl(), SoftwareFlow));
        board.sendToProgram("\x13");
    } else {
        board.stopReading();
    }

    BusyClock busy;
    QByteArray sent;
    QByteArray line;
    QStringList refusals;
    const int rounds = 3000;
    const int codesARound = hold == "slow" ? 2 : 1;
    for (int round = 0; round < rounds; ++round) {
        for (int code = 0; code < codesARound; ++code) {
            const QByteArray digits = QByteArray::number(100 + (round * codesARound + code) % 900);
            const QString failure = failureOf([&] { busy.measure([&] { port.write(digits); }); });
            if (failure.isEmpty())
                sent += digits;
            else if (!refusals.contains(failure))
                refusals.append(failure);
        }
        if (hold == "slow") {
            line += board.takeBytes(4);
            busy.measure([] { QCoreApplication::processEvents(); });
        } else {
            busy.measure([&] { clock.advanceBy(std::chrono::milliseconds(1)); });
        }
        if (round + 1 == freedAtMs) {
            if (hold == "xoff")
                board.sendToProgram("\x11");
            line += board.takeBytes();
        }
    }
    // Drained by the event loop as the board reads.
    QTRY_VERIFY_WITH_TIMEOUT((line += board.takeBytes(), port.bytesWaiting() == 0), 10000);
    line += board.takeBytes();
    line.replace(".", "");

    QVERIFY2(busy.longestMs() < 50, qPrintable(QString("%1 ms").arg(busy.longestMs())));
    QCOMPARE(line, sent);
    if (accepted >= 0)
        QCOMPARE(sent.size(), accepted * 3);
    QVERIFY(sent.size() < rounds * codesARound * 3);
    QCOMPARE(refusals,
        QStringList {QString("WriteFile function failed (win error code: %1)").arg(ETIMEDOUT)});
    QCOMPARE(timedOut, timedOutAtMs);
    QCOMPARE(otherFailures, QStringList());
    // What waited and went in the background was told: all of it, where nothing went at once.
    QVERIFY(freedAtMs ? written == sent.size() : written > 0);
    // The line moves again: the next code goes at once.
    port.write("999");
    QCOMPARE(port.bytesWaiting(), 0);
    QCOMPARE(board.takeBytes(), QByteArray("999"));
}

// A device that fails while codes wait is told once, not for every time its descriptor is ready,
// and the next write reports its own failure.
void TestLink::backgroundFailureIsToldOnce()
{
    VirtualScheduler clock;
    PtyController board;
    ComPort port(std::make_unique<serial::PosixDevice>(), clock);
    port.setPortName(board.path());
    port.open();
    QStringList failures;
    connect(&port, &ComPort::errorOccurred, &port,
        [&](const ComPortError &error) { failures.append(error.message()); });
    board.stopReading();
    port.write("700");
    QCOMPARE(port.bytesWaiting(), 3);
    board.unplug();
    // Whether the hang-up wakes the notifier or the stall clock finds it, it is told once.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        clock.advanceBy(std::chrono::milliseconds(1000));
    }
    QCOMPARE(
        failures, QStringList {QString("WriteFile function failed (win error code: %1)").arg(EIO)});
    QCOMPARE(failureOf([&] { port.write("750"); }),
        QString("WriteFile function failed (win error code: %1)").arg(EIO));
}

void TestLink::greetingIsFoundInWhatIsRead_data()
{
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<int>("heardAt"); // the read that completes it; -1: never
    const QByteArray greeting(kBoardGreeting);
    QByteArrayList byteByByte;
    for (const char byte : greeting)
        byteByByte.append(QByteArray(1, byte));
    QTest::newRow("whole") << QByteArrayList {greeting} << 0;
    QTest::newRow("split over reads") << QByteArrayList {"Lat", "asRGB\r", "\n"} << 2;
    QTest::newRow("a byte at a time") << byteByByte << 9;
    QTest::newRow("among a bootloader's bytes")
        << QByteArrayList {QByteArray("\x14\x10\0\xffLatas", 9), "RGB\r\nxyz"} << 1;
    QTest::newRow("a start cut short, then the greeting")
        << QByteArrayList {"LatasR", "LatasRGB\r\n"} << 1;
    QTest::newRow("after a flood") << QByteArrayList {QByteArray(5000, 'L') + greeting} << 0;
    QTest::newRow("near misses") << QByteArrayList {"LatasRGB\n", "latasrgb\r\n", "LatasRGB\r",
        "\r\n", "LatasRG"} << -1;
}

// The board's greeting counts wherever it lies in what is read, also when it comes in pieces.
void TestLink::greetingIsFoundInWhatIsRead()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(int, heardAt);
    serial::GreetingWatch watch;
    int heard = -1;
    for (int i = 0; i < reads.size(); ++i) {
        if (watch.heard(reads[i].constData(), std::size_t(reads[i].size())) && heard < 0)
            heard = i;
    }
    QCOMPARE(heard, heardAt);
    watch.reset();
    QVERIFY(!watch.heard("\r\n", 2));
}

void TestLink::usbSerialPortsMayRestartTheirBoard_data()
{
    QTest::addColumn<QString>("name"); // "@" stands for the device folder
    QTest::addColumn<bool>("usb");
    QTest::newRow("stable name") << "@/serial/by-id/usb-Arduino_Uno-if00" << true;
    QTest::newRow("kernel name") << "@/ttyACM0" << true;
    QTest::newRow("adapter without a stable name") << "@/ttyUSB0" << true;
    QTest::newRow("a link of another name") << "@/arduino" << true;
    QTest::newRow("built-in port as COM1") << "COM1" << false;
    QTest::newRow("built-in port") << "@/ttyS0" << false;
    QTest::newRow("pseudo-terminal") << "pty" << false;
    QTest::newRow("missing") << "@/ttyACM7" << false;
}

// Which ports reach a USB serial device, whose board may restart when the port opens.
void TestLink::usbSerialPortsMayRestartTheirBoard()
{
    QFETCH(QString, name);
    QFETCH(bool, usb);
    PtyController pty;
    FakeSystem system;
    system.addUart("ttyS0", {});
    system.addUsbBoard(
        "ttyACM0", "Arduino (www.arduino.cc)", "Arduino Uno", "usb-Arduino_Uno-if00", {});
    system.addUsbBoard("ttyUSB0", "FTDI", "FT232R USB UART", "usb-FTDI-if00", {});
    QVERIFY(QFile::remove(system.dev() + "/serial/by-id/usb-FTDI-if00"));
    QVERIFY(QFile::link("ttyACM0", system.dev() + "/arduino"));
    name = name == "pty" ? pty.path() : name.replace("@", system.dev());
    QCOMPARE(serial::isUsbSerialPort(name.toStdString()), usb);
}

void TestLink::codesWaitForABoardThatRestarts_data()
{
    // What the board says, at a time from the opening ("ms:bytes"; -1 before it), and when the
    // program writes its codes (100, 101, ... in turn); what reaches the board each millisecond
    // ("ms bytes", the probe's line feeds as "^"), when the port waits for the board, and what
    // the program left unread.
    QTest::addColumn<bool>("usb"); // else a pseudo-terminal, whose board does not restart
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QList<int>>("writes");
    QTest::addColumn<QStringList>("line");
    QTest::addColumn<QStringList>("starting");
    QTest::addColumn<int>("unread");

    QList<int> clicking; // "Activar" at 0, its black at 100, then a click every 50 ms
    for (int ms = 100; ms <= 1400; ms += 50)
        clicking << ms;
    QString clicked;
    for (int i = 0; i < clicking.size(); ++i)
        clicked += QString::number(100 + i);

    QTest::newRow("greets when started, as an Uno")
        << true << QStringList {"1440:LatasRGB\r\n"} << QList<int> {100, 100, 500, 1439, 1441}
        << QStringList {"0 ^^^", "1440 100101102103", "1441 104"}
        << QStringList {"0 true", "1440 false"} << 0;
    QTest::newRow("answers the probe at once: no wait")
        << true << QStringList {"0:LatasRGB\r\n"} << QList<int> {0, 100}
        << QStringList {"0 ^^^100", "100 101"} << QStringList {"0 true", "0 false"} << 0;
    QTest::newRow("never greets: the codes go at the bound")
        << true << QStringList {} << QList<int> {100, 2999, 3000}
        << QStringList {"0 ^^^", "3000 100101102"} << QStringList {"0 true", "3000 false"} << 0;
    QTest::newRow("greets after the bound: too late to matter")
        << true << QStringList {"3500:LatasRGB\r\n"} << QList<int> {100, 3600}
        << QStringList {"0 ^^^", "3000 100", "3600 101"} << QStringList {"0 true", "3000 false"}
        << 10;
    QTest::newRow("a greeting in pieces among other bytes")
        << true << QStringList {"300:\x14\x10LatasR", "800:GB\r", "900:\nxyz"}
        << QList<int> {100, 850} << QStringList {"0 ^^^", "900 100101"}
        << QStringList {"0 true", "900 false"} << 0;
    QTest::newRow("a greeting from before the opening counts for nothing")
        << true << QStringList {"-1:LatasRGB\r\n", "1000:LatasRGB\r\n"} << QList<int> {100}
        << QStringList {"0 ^^^", "1000 100"} << QStringList {"0 true", "1000 false"} << 0;
    QTest::newRow("a user clicking through the wait")
        << true << QStringList {"1440:LatasRGB\r\n"} << clicking
        << QStringList {"0 ^^^", "1440 " + clicked} << QStringList {"0 true", "1440 false"} << 0;
    QTest::newRow("a pseudo-terminal: as ever, never read")
        << false << QStringList {"-1:LatasRGB\r\n", "0:LatasRGB\r\n"} << QList<int> {0, 100}
        << QStringList {"0 100", "100 101"} << QStringList {} << 20;
}

// After opening a port whose board may restart, the port sends the probe, holds every code until
// the board greets (or the bound has passed) and then sends them all at once, whole, in order,
// none twice. The unlock tick's codes and the user's clicks are taken at once all the same. A
// port whose board does not restart gets its codes at once, no probe, and is never read.
void TestLink::codesWaitForABoardThatRestarts()
{
    QFETCH(bool, usb);
    QFETCH(QStringList, said);
    QFETCH(QList<int>, writes);
    QFETCH(QStringList, line);
    QFETCH(QStringList, starting);
    QFETCH(int, unread);

    PtyController board;
    FakeSystem system;
    const QString usbName = system.addUsbBoard(
        "ttyACM0", "Arduino (www.arduino.cc)", "Arduino Uno", "usb-Arduino_Uno-if00", board.path());
    VirtualScheduler clock;
    ComPort port(std::make_unique<serial::PosixDevice>(), clock);
    QStringList waited;
    QStringList failures;
    connect(&port, &ComPort::startingChanged, &port, [&](bool on) {
        waited.append(QString("%1 %2").arg(clock.now().count()).arg(on ? "true" : "false"));
    });
    connect(&port, &ComPort::errorOccurred, &port,
        [&](const ComPortError &error) { failures.append(error.message()); });
    port.setPortName(usb ? usbName : board.path());
    QMultiMap<int, QByteArray> says;
    for (const QString &entry : said)
        says.insert(entry.section(':', 0, 0).toInt(), entry.section(':', 1).toLatin1());
    board.makeRaw();
    for (const QByteArray &bytes : says.values(-1))
        board.writeToProgram(bytes);

    port.open();
    QStringList heard;
    int written = 0;
    const int endMs = 3700;
    for (int ms = 0; ms <= endMs; ++ms) {
        if (ms > 0)
            clock.advanceBy(std::chrono::milliseconds(1));
        for (const QByteArray &bytes : says.values(ms))
            board.writeToProgram(bytes);
        // The port reads what came, as its loop would, before the clock goes on.
        QTRY_VERIFY(board.unreadByProgram() == 0 || !port.isStarting());
        QCoreApplication::processEvents();
        for (; written < writes.size() && writes[written] == ms; ++written)
            QCOMPARE(port.write(QByteArray::number(100 + written)), 3);
        const QByteArray bytes = board.takeBytes();
        if (!bytes.isEmpty())
            heard.append(
                QString("%1 %2").arg(ms).arg(QString::fromLatin1(bytes).replace('\n', '^')));
    }
    QCOMPARE(heard, line);
    QCOMPARE(waited, starting);
    QCOMPARE(port.bytesWaiting(), 0);
    QCOMPARE(board.unreadByProgram(), unread);
    QCOMPARE(failures, QStringList());
}

// While the board starts a second of the line waits (320 codes at 9600 baud), as on a stalled
// line, and the codes past it fail at once, whole; but held codes are no stalled line: no
// failure is told in the background, and once the board greets every one of them arrives.
void TestLink::heldCodesAreBounded()
{
    PtyController board;
    FakeSystem system;
    VirtualScheduler clock;
    ComPort port(std::make_unique<serial::PosixDevice>(), clock);
    qint64 written = 0;
    QStringList failures;
    connect(&port, &ComPort::bytesWritten, &port, [&](qint64 bytes) { written += bytes; });
    connect(&port, &ComPort::errorOccurred, &port,
        [&](const ComPortError &error) { failures.append(error.message()); });
    port.setPortName(
        system.addUsbBoard("ttyACM0", "Arduino", "Uno", "usb-Arduino_Uno-if00", board.path()));
    port.open();
    QCOMPARE(board.takeBytes(), QByteArray(kGreetingProbe));

    QByteArray sent;
    QStringList refusals;
    for (int i = 0; i < 400; ++i) {
        const QByteArray code = QByteArray::number(100 + i % 900);
        const QString failure = failureOf([&] { port.write(code); });
        if (failure.isEmpty())
            sent += code;
        else if (!refusals.contains(failure))
            refusals.append(failure);
        if (i % 10 == 0)
            clock.advanceBy(std::chrono::milliseconds(50));
    }
    QCOMPARE(sent.size(), 960);
    QCOMPARE(refusals,
        QStringList {QString("WriteFile function failed (win error code: %1)").arg(ETIMEDOUT)});
    clock.advanceBy(std::chrono::milliseconds(900)); // 2900 ms held
    QVERIFY(port.isStarting());
    QCOMPARE(clock.activeTimers(), 1); // the bound's alone: no stall clock for held codes
    QCOMPARE(failures, QStringList());
    QCOMPARE(board.takeBytes(), QByteArray());

    board.writeToProgram(kBoardGreeting);
    QTRY_VERIFY(!port.isStarting());
    QByteArray line;
    QTRY_VERIFY((line += board.takeBytes(), port.bytesWaiting() == 0));
    line += board.takeBytes();
    QCOMPARE(line, sent);
    QCOMPARE(written, qint64(sent.size()));
    QCOMPARE(failures, QStringList());
}

void TestLink::closingWhileTheBoardStarts_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("first"); // what reached the first board
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("close") << "close" << QByteArray("\n\n\n") << QByteArray()
                           << QStringList {"starting false", "connected false"};
    QTest::newRow("change of port to a board that restarts")
        << "usb" << QByteArray("\n\n\n") << QByteArray("\n\n\n850")
        << QStringList {"starting false", "connected false", "connected true", "starting true",
               "starting false"};
    QTest::newRow("change of port to a pseudo-terminal")
        << "pty" << QByteArray("\n\n\n") << QByteArray("850")
        << QStringList {"starting false", "connected false", "connected true"};
}

// A close while the board starts drops what was held for it, and does not wait for it; a change
// of port does the same and waits for the new port's board as for any opened port.
void TestLink::closingWhileTheBoardStarts()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QStringList, expected);
    PtyController board;
    PtyController other;
    FakeSystem system;
    const QString uno
        = system.addUsbBoard("ttyACM0", "Arduino", "Uno", "usb-Arduino_Uno-if00", board.path());
    const QString nano
        = system.addUsbBoard("ttyUSB0", "FTDI", "FT232R", "usb-FTDI-if00", other.path());
    VirtualScheduler clock;
    ComPort port(std::make_unique<serial::PosixDevice>(), clock);
    port.setPortName(uno);
    port.open();
    QStringList told;
    QObject listening; // gone before `told`, so the port's last close cannot reach it
    connect(&port, &ComPort::startingChanged, &listening,
        [&](bool on) { told.append(QString("starting %1").arg(on ? "true" : "false")); });
    connect(&port, &ComPort::connectionChanged, &listening,
        [&](bool on) { told.append(QString("connected %1").arg(on ? "true" : "false")); });
    port.write("700");
    port.write("750");
    clock.advanceBy(std::chrono::milliseconds(500));

    if (how == "close")
        port.close();
    else
        port.setPortName(how == "usb" ? nano : other.path());
    QCOMPARE(clock.activeTimers(), how == "usb" ? 1 : 0); // the new port's bound, or none
    if (how != "close") {
        port.write("850");
        if (how == "usb") {
            other.writeToProgram(kBoardGreeting);
            QTRY_VERIFY(!port.isStarting());
        }
    }
    QCOMPARE(board.takeBytes(), first);
    QCOMPARE(other.takeBytes(), second);
    QCOMPARE(told, expected);
}

void TestLink::unheardBoardIsWaitedForUpToTheBound_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("failures");
    QTest::newRow("the read cannot start") << "start" << QStringList {};
    QTest::newRow("the reads fail") << "read" << QStringList {};
    QTest::newRow("unplugged while it starts")
        << "unplug"
        << QStringList {QString("WriteFile function failed (win error code: %1)").arg(EIO)};
}

// A board that cannot be heard is waited for as one that never greets: its codes go at the
// bound, and a device that has gone reports it then, once.
void TestLink::unheardBoardIsWaitedForUpToTheBound()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, failures);
    PtyController board;
    FakeSystem system;
    VirtualScheduler clock;
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &flaky = *device;
    ComPort port(std::move(device), clock);
    QStringList told;
    connect(&port, &ComPort::errorOccurred, &port,
        [&](const ComPortError &error) { told.append(error.message()); });
    port.setPortName(
        system.addUsbBoard("ttyACM0", "Arduino", "Uno", "usb-Arduino_Uno-if00", board.path()));
    if (fault == "start")
        flaky.failOn(serial::Operation::Read, EIO);
    port.open();
    QVERIFY(port.isStarting());
    QCOMPARE(board.takeBytes(), QByteArray(kGreetingProbe));
    port.write("700");
    if (fault == "read")
        flaky.failOn(serial::Operation::Read, EINVAL);
    if (fault == "unplug") {
        board.unplug();
        // The hung-up line wakes the reader once: then it is no longer read.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
    } else {
        board.writeToProgram(kBoardGreeting);
        QCoreApplication::processEvents();
    }
    clock.advanceBy(std::chrono::milliseconds(2999));
    QCoreApplication::processEvents();
    QVERIFY(port.isStarting());
    QCOMPARE(board.takeBytes(), QByteArray());
    clock.advanceBy(std::chrono::milliseconds(1));
    QVERIFY(!port.isStarting());
    QCOMPARE(board.takeBytes(), fault == "unplug" ? QByteArray() : QByteArray("700"));
    QCOMPARE(told, failures);
}

void TestLink::writeTimeOuts_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("none") << quint64(0) << qint64(1000);
    QTest::newRow("a code") << quint64(3) << qint64(1300);
    QTest::newRow("past 2^31 bytes")
        << (quint64(1) << 31) << qint64(1000 + 100 * (qint64(1) << 31));
    QTest::newRow("the most there is")
        << quint64(SIZE_MAX) << qint64(std::chrono::milliseconds::max().count());
}

// The time-out of a huge write neither wraps round nor overflows.
void TestLink::writeTimeOuts()
{
    QFETCH(quint64, bytes);
    QFETCH(qint64, ms);
    QCOMPARE(WriteTimeouts().forBytes(std::size_t(bytes)).count(), ms);
}

void TestLink::closeWaitsBoundedForQueuedOutput_data()
{
    QTest::addColumn<int>("queued");
    QTest::addColumn<int>("unsent"); // bytes still waiting in the port's output
    QTest::addColumn<double>("drainedPerMs"); // 0: a line held by flow control
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("twoStopBitsAndParity");
    QTest::addColumn<int>("waitedMs");
    QTest::addColumn<bool>("discarded");
    // 300 bytes of ten bits at 9600 baud need 313 ms on the line; 100 ms margin.
    QTest::newRow("empty") << 0 << 0 << 0.0 << 9600 << false << 0 << false;
    QTest::newRow("gone") << -1 << 0 << 0.0 << 9600 << false << 0 << false;
    QTest::newRow("300 bytes held") << 300 << 0 << 0.0 << 9600 << false << 414 << true;
    QTest::newRow("300 bytes, 12 bits each, held")
        << 300 << 0 << 0.0 << 9600 << true << 476 << true;
    QTest::newRow("a full kernel queue held") << 4095 << 0 << 0.0 << 9600 << false << 2000 << true;
    QTest::newRow("3 bytes held at 110 baud") << 3 << 0 << 0.0 << 110 << false << 374 << true;
    QTest::newRow("300 bytes at the line's speed")
        << 300 << 0 << 0.96 << 9600 << false << 314 << false;
    QTest::newRow("300 bytes at half the speed")
        << 300 << 0 << 0.48 << 9600 << false << 414 << true;
    // What still waits in the output counts with the driver's queue and goes as room comes.
    QTest::newRow("300 bytes waiting, held") << 0 << 300 << 0.0 << 9600 << false << 414 << true;
    QTest::newRow("200 queued and 100 waiting, held")
        << 200 << 100 << 0.0 << 9600 << false << 414 << true;
    QTest::newRow("200 queued and 100 waiting at the line's speed")
        << 200 << 100 << 0.96 << 9600 << false << 314 << false;
    QTest::newRow("960 waiting, held") << 0 << 960 << 0.0 << 9600 << false << 1100 << true;
}

// A close waits for queued output no longer than it needs at the line's speed plus a margin,
// never more than two seconds, then drops the rest.
void TestLink::closeWaitsBoundedForQueuedOutput()
{
    QFETCH(int, queued);
    QFETCH(int, unsent);
    QFETCH(double, drainedPerMs);
    QFETCH(int, baud);
    QFETCH(bool, twoStopBitsAndParity);
    QFETCH(int, waitedMs);
    QFETCH(bool, discarded);
    const LineSettings settings = lineAt(baud, twoStopBitsAndParity);
    FakeQueue queue;
    queue.queued = queued;
    queue.drainedPerMs = drainedPerMs;
    // The driver takes what waits while its queue has room (a held line has none).
    const serial::WriteSome intoTheQueue = [&](const char *, std::size_t size) {
        const std::size_t room = drainedPerMs > 0 ? std::size_t(4096 - queue.queued) : 0;
        const std::size_t taken = std::min(size, room);
        queue.queued += double(taken);
        return taken;
    };
    const std::string waiting(std::size_t(unsent), '7');
    serial::drainOutput(queue, settings, waiting, intoTheQueue);
    QCOMPARE(int(queue.elapsed.count()), waitedMs);
    QCOMPARE(queue.discards, discarded ? 1 : 0);
}

void TestLink::openFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing device") << "/dev/no-such-board"
                                    << "Unable to open com port (win error code: 2)";
    QTest::newRow("empty name") << ""
                                << "Unable to open com port (win error code: 2)";
    QTest::newRow("held by another")
        << "held" << QString("Unable to open com port (win error code: %1)").arg(EWOULDBLOCK);
}

void TestLink::openFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    OpenPort holder;
    ComPort port(std::make_unique<serial::PosixDevice>());
    QList<bool> lamp;
    QObject listening; // gone before `lamp`, so the port's last close cannot reach it
    connect(&port, &ComPort::connectionChanged, &listening, [&](bool lit) { lamp.append(lit); });
    port.setPortName(name == "held" ? holder.board.path() : name);
    QCOMPARE(failureOf([&] { port.open(); }), message);
    QVERIFY(!port.isOpen());
    QVERIFY(lamp.isEmpty());
    QCOMPARE(failureOf([&] { port.write("700"); }),
        QString("WriteFile function failed (win error code: %1)").arg(EBADF));
}

void TestLink::hintsSayWhatToDo_data()
{
    using serial::Operation;
    QTest::addColumn<bool>("windows"); // whose error codes
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("osCode");
    QTest::addColumn<int>("cause");
    const auto row
        = [](const char *name, bool windows, Operation operation, int code, ErrorCause cause) {
              QTest::addRow("%s %s %d", windows ? "Windows" : "Linux", name, code)
                  << windows << int(operation) << code << int(cause);
          };
    row("open", false, Operation::Open, ENOENT, ErrorCause::NoSuchPort);
    row("open, empty UART slot", false, Operation::Open, EIO, ErrorCause::NoSuchPort);
    row("open, locked by another", false, Operation::Open, EWOULDBLOCK, ErrorCause::InUse);
    row("open, held exclusively", false, Operation::Open, EBUSY, ErrorCause::InUse);
    row("open", false, Operation::Open, EACCES, ErrorCause::NoPermission);
    row("open, a folder", false, Operation::Open, EISDIR, ErrorCause::NotSerial);
    row("line settings", false, Operation::SetLineSettings, ENOTTY, ErrorCause::NotSerial);
    row("line settings", false, Operation::SetLineSettings, EINVAL, ErrorCause::Unknown);
    row("write", false, Operation::Write, EBADF, ErrorCause::NotOpen);
    row("write", false, Operation::Write, EIO, ErrorCause::Unplugged);
    row("write", false, Operation::Write, ETIMEDOUT, ErrorCause::Stalled);
    row("write", false, Operation::Write, EACCES, ErrorCause::Unknown);
    row("open", true, Operation::Open, 2, ErrorCause::NoSuchPort);
    row("open", true, Operation::Open, 5, ErrorCause::InUse);
    row("open", true, Operation::Open, 32, ErrorCause::InUse);
    row("queues", true, Operation::SetupQueues, 1, ErrorCause::NotSerial);
    row("write", true, Operation::Write, 6, ErrorCause::NotOpen);
    row("write", true, Operation::Write, 5, ErrorCause::Unplugged);
    row("write", true, Operation::Write, 21, ErrorCause::Unplugged);
    row("write", true, Operation::Write, 1167, ErrorCause::Unplugged);
    row("write", true, Operation::Write, 1460, ErrorCause::Stalled);
    row("write", true, Operation::Write, 9, ErrorCause::Unknown);
    row("list", true, Operation::ListPorts, 2, ErrorCause::Unknown);
}

// Both systems' codes to what the box's second line tells the user; the program's own system
// names the port in the hint.
void TestLink::hintsSayWhatToDo()
{
    QFETCH(bool, windows);
    QFETCH(int, operation);
    QFETCH(int, osCode);
    QFETCH(int, cause);
    const ErrorCodes codes = windows ? ErrorCodes::Win32 : ErrorCodes::Posix;
    QCOMPARE(int(comErrorCause(codes, serial::Operation(operation), osCode)), cause);
    if (windows)
        return;
    const QString hint = ComPortError(serial::Operation(operation), osCode, "/dev/ttyACM0").hint();
    const QMap<ErrorCause, QString> starts {{ErrorCause::Unknown, ""},
        {ErrorCause::NoSuchPort, "El puerto «/dev/ttyACM0» no existe. ¿Está conectada la placa?"},
        {ErrorCause::InUse, "Otro programa está usando el puerto «/dev/ttyACM0»"},
        {ErrorCause::NoPermission, "Su usuario no tiene permiso"},
        {ErrorCause::NotSerial, "«/dev/ttyACM0» no es un puerto serie."},
        {ErrorCause::NotOpen, "El puerto no está abierto: pulse «Activar» primero."},
        {ErrorCause::Unplugged, "La placa se desconectó. Vuelva a conectarla"},
        {ErrorCause::Stalled, "La placa no está recibiendo"}};
    const QString start = starts.value(ErrorCause(cause));
    QVERIFY2(start.isEmpty() ? hint.isEmpty() : hint.startsWith(start), qPrintable(hint));
    // With no port chosen the box says so instead of naming an empty port.
    if (ErrorCause(cause) == ErrorCause::NoSuchPort)
        QVERIFY(ComPortError(serial::Operation::Open, osCode)
                    .hint()
                    .startsWith("No hay ningún puerto elegido"));
}

void TestLink::portNamesAsDevicePaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("COM1") << "COM1"
                          << "/dev/ttyS0";
    QTest::newRow("com12") << "com12"
                           << "/dev/ttyS11";
    QTest::newRow("COM0 is no number") << "COM0"
                                       << "COM0";
    QTest::newRow("COMx") << "COMx"
                          << "COMx";
    QTest::newRow("device path") << "/dev/ttyACM0"
                                 << "/dev/ttyACM0";
}

void TestLink::portNamesAsDevicePaths()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(QString::fromStdString(serial::posixDevicePath(name.toStdString())), path);
}

void TestLink::settersOnAClosedPortOnlyStore()
{
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &flaky = *device;
    ComPort port(std::move(device));
    port.setBaudRate(Baud115200);
    port.setFlowControl(withFlowControl(port.flowControl(), HardwareFlow));
    QCOMPARE(flaky.lineSettingsWritten(), 0);

    PtyController board;
    port.setPortName(board.path());
    port.open();
    QCOMPARE(board.baudRate(), 115200);
    QVERIFY(board.settings().c_cflag & CRTSCTS);
    port.setBaudRate(Baud115200); // the same value changes nothing
    QCOMPARE(flaky.lineSettingsWritten(), 1);
}

void TestLink::heldBackConfigurationIsWrittenOnce()
{
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &flaky = *device;
    PtyController board;
    ComPort port(std::move(device));
    port.setPortName(board.path());
    port.open();
    QCOMPARE(flaky.lineSettingsWritten(), 1);

    port.beginUpdate();
    port.setBaudRate(Baud19200);
    port.setStopBits(TwoStop);
    port.setFlowControl(withFlowControl(port.flowControl(), SoftwareFlow));
    QCOMPARE(board.baudRate(), 9600);
    port.endUpdate();
    QCOMPARE(flaky.lineSettingsWritten(), 2);
    QCOMPARE(board.baudRate(), 19200);

    port.beginUpdate(); // nothing changed: nothing to write
    port.endUpdate();
    QCOMPARE(flaky.lineSettingsWritten(), 2);
}

void TestLink::refusedSettingIsNotKept_data()
{
    QTest::addColumn<bool>("heldBack"); // between beginUpdate() and endUpdate()
    QTest::newRow("at once") << false;
    QTest::newRow("held back") << true;
}

// A setting the device refuses is not taken as the port's: settings() still gives what the device
// took, and asking for the refused value again tries it again instead of counting as no change.
void TestLink::refusedSettingIsNotKept()
{
    QFETCH(bool, heldBack);
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &flaky = *device;
    PtyController board;
    ComPort port(std::move(device));
    port.setPortName(board.path());
    port.open();
    const LineSettings taken = port.settings();
    flaky.failOn(serial::Operation::SetLineSettings, EINVAL);
    const auto chooseTwoStopBits = [&] {
        return failureOf([&] {
            if (heldBack)
                port.beginUpdate();
            port.setBaudRate(Baud19200);
            port.setStopBits(TwoStop);
            if (heldBack)
                port.endUpdate();
        });
    };
    const QString refused
        = QString("SetCommState function failed (win error code: %1)").arg(EINVAL);
    QCOMPARE(chooseTwoStopBits(), refused);
    QVERIFY(port.settings() == taken);
    QCOMPARE(port.baudRate(), Baud9600);
    QCOMPARE(port.stopBits(), OneStop);
    const int writes = flaky.lineSettingsWritten();
    QCOMPARE(chooseTwoStopBits(), refused);
    QVERIFY(flaky.lineSettingsWritten() > writes);

    flaky.recover();
    QCOMPARE(chooseTwoStopBits(), QString());
    QCOMPARE(port.baudRate(), Baud19200);
    QCOMPARE(port.stopBits(), TwoStop);
    QCOMPARE(board.baudRate(), 19200);
}

void TestLink::closeOfAGoneDevice()
{
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &flaky = *device;
    PtyController first;
    PtyController second;
    ComPort port(std::move(device));
    port.setPortName(first.path());
    port.open();
    flaky.failOn(serial::Operation::Purge, EIO);

    // close() gives up when the unread input cannot be dropped, and the link stays open ...
    QCOMPARE(failureOf([&] { port.close(); }),
        QString("PurgeComm function failed (win error code: %1)").arg(EIO));
    QVERIFY(port.isOpen());

    // ... but a change of port releases the dead device all the same and opens the new one.
    QList<bool> lamp;
    QObject listening; // gone before `lamp`, so the port's last close cannot reach it
    connect(&port, &ComPort::connectionChanged, &listening, [&](bool lit) { lamp.append(lit); });
    port.setPortName(second.path());
    QCOMPARE(lamp, (QList<bool> {false, true}));
    port.write("999");
    QCOMPARE(second.takeBytes(), QByteArray("999"));
    QCOMPARE(first.takeBytes(), QByteArray());
}

// Closing drops unread input only: a code that a finished send handed over still arrives. The
// loss, when output was flushed too, was a race with the kernel's delivery, hence the rounds.
void TestLink::closeLetsTheWrittenCodesLeave()
{
    PtyController board;
    QByteArray lost;
    for (int round = 0; round < 200; ++round) {
        const QByteArray code = QByteArray::number(700 + round);
        {
            ComPort port {std::make_unique<serial::PosixDevice>()};
            port.setPortName(board.path());
            port.open();
            port.write(code);
            if (round % 2) // else the destruction closes it
                port.close();
        }
        const QByteArray arrived = board.takeBytes();
        if (arrived != code)
            lost += "'" + arrived + "' for '" + code + "' ";
    }
    QCOMPARE(lost, QByteArray());
}

// Codes that still wait in the output when the port closes go as the line takes them.
void TestLink::closeLetsTheWaitingCodesLeave()
{
    VirtualScheduler clock;
    PtyController board;
    auto port = std::make_unique<ComPort>(std::make_unique<serial::PosixDevice>(), clock);
    port->setPortName(board.path());
    port->open();
    board.stopReading();
    port->write("700");
    port->write("750");
    QCOMPARE(port->bytesWaiting(), 6);
    QByteArray line = board.takeBytes(); // room again, before the event loop has seen it
    port.reset();
    line += board.takeBytes();
    QCOMPARE(line.replace(".", ""), QByteArray("700750"));
}

void TestLink::closeLeavesTheLineAsItFoundIt_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("rate"); // the line's speed when the port opens
    for (const char *how : {"close", "destroyed", "another port"}) {
        QTest::addRow("%s, 4800", how) << how << 4800;
        QTest::addRow("%s, 250000", how) << how << 250000; // outside the termios table
    }
}

// The line's settings go back to what the open found, as when the user's own terminal was given
// as the port: echo, canonical input and signals on again, the speed it had.
void TestLink::closeLeavesTheLineAsItFoundIt()
{
    QFETCH(QString, how);
    QFETCH(int, rate);
    PtyController board;
    PtyController other;
    {
        const int fd = ::open(board.path().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        QVERIFY(fd >= 0);
        termios cooked {};
        QCOMPARE(::tcgetattr(fd, &cooked), 0);
        cooked.c_lflag |= ECHO | ICANON | ISIG;
        cooked.c_iflag |= ICRNL | IXON;
        cooked.c_oflag |= OPOST;
        cfsetospeed(&cooked, B4800);
        cfsetispeed(&cooked, B4800);
        QCOMPARE(::tcsetattr(fd, TCSANOW, &cooked), 0);
        if (rate != 4800)
            QCOMPARE(serial::setArbitraryBaudRate(fd, rate), 0);
        ::close(fd);
    }
    const termios found = board.settings();
    QCOMPARE(board.baudRate(), rate);

    auto port = std::make_unique<ComPort>(std::make_unique<serial::PosixDevice>());
    port->setPortName(board.path());
    port->open();
    port->write("700");
    QCOMPARE(uint(board.settings().c_lflag & (ECHO | ICANON | ISIG)), 0u);
    QCOMPARE(board.baudRate(), 9600);
    if (how == "close")
        port->close();
    else if (how == "destroyed")
        port.reset();
    else
        port->setPortName(other.path());

    const termios left = board.settings();
    QCOMPARE(left.c_iflag, found.c_iflag);
    QCOMPARE(left.c_oflag, found.c_oflag);
    QCOMPARE(left.c_lflag, found.c_lflag);
    QCOMPARE(left.c_cflag, found.c_cflag);
    QCOMPARE(board.baudRate(), rate);
    QCOMPARE(board.takeBytes(), QByteArray("700"));
}

// As an ordinary user (the exclusive mode of a terminal does not stop root): a LatasRGB that is
// killed while it holds the board's pseudo-terminal leaves it openable, since the board keeps its
// end open and a terminal's exclusive mode would outlive the killed program; a second LatasRGB on
// the board while the first lives is still refused.
void TestLink::killedHolderLeavesTheBoardOpenable()
{
    PtyController board;
    const QByteArray path = board.path().toLocal8Bit();
    QCOMPARE(::chmod(path.constData(), 0666), 0);
    int opened[2];
    QCOMPARE(::pipe(opened), 0);
    const pid_t holder = ::fork();
    QVERIFY(holder >= 0);
    if (holder == 0) {
        if (::geteuid() == 0
            && (::setgid(UnprivilegedScope::kNobody) != 0
                || ::setuid(UnprivilegedScope::kNobody) != 0))
            ::_exit(1);
        serial::PosixDevice device;
        char result = '1';
        try {
            device.open(path.toStdString());
        } catch (const serial::SerialError &) {
            result = '0';
        }
        [[maybe_unused]] const ssize_t told = ::write(opened[1], &result, 1);
        for (;;)
            ::pause();
    }
    ::close(opened[1]);
    char result = 0;
    QCOMPARE(::read(opened[0], &result, 1), ssize_t(1));
    ::close(opened[0]);
    QCOMPARE(result, '1');

    QString second;
    {
        UnprivilegedScope ordinaryUser;
        ComPort port(std::make_unique<serial::PosixDevice>());
        port.setPortName(board.path());
        second = failureOf([&] { port.open(); });
    }
    ::kill(holder, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(holder, &status, 0), holder);
    QCOMPARE(second, QString("Unable to open com port (win error code: %1)").arg(EWOULDBLOCK));

    QString afterTheKill;
    {
        UnprivilegedScope ordinaryUser;
        ComPort port(std::make_unique<serial::PosixDevice>());
        port.setPortName(board.path());
        afterTheKill = failureOf([&] {
            port.open();
            port.write("700");
        });
    }
    QCOMPARE(afterTheKill, QString());
    QCOMPARE(board.takeBytes(), QByteArray("700"));
}

void TestLink::portListFromSysfs()
{
    FakeSystem system;
    system.addUart("ttyS0", {}); // a real UART
    system.addTty("ttyS1", true, "0"); // a legacy slot with no chip behind it
    const QString uno = system.addUsbBoard(
        "ttyACM0", "Arduino (www.arduino.cc)", "Arduino Uno", "usb-Arduino_Uno_7583-if00", {});
    system.addTty("ttyUSB1", true); // a USB adapter that udev gave no stable name
    system.addTty("tty1", false); // a virtual console
    std::vector<std::string> ports = namesOf(serial::listPorts());
    std::sort(ports.begin(), ports.end());
    const QString dev = system.dev();
    QCOMPARE(ports,
        (std::vector<std::string> {
            uno.toStdString(), (dev + "/ttyS0").toStdString(), (dev + "/ttyUSB1").toStdString()}));

    // A board with two stable names is listed once, by the first in name order.
    system.addUsbBoard("ttyACM1", "Maker", "Board", "usb-b-if00", {});
    system.relink("usb-a-if00", "ttyACM1");
    ports = namesOf(serial::listPorts());
    QCOMPARE(
        std::count(ports.begin(), ports.end(), (dev + "/serial/by-id/usb-a-if00").toStdString()),
        1);
    QCOMPARE(
        std::count(ports.begin(), ports.end(), (dev + "/serial/by-id/usb-b-if00").toStdString()),
        0);
}

// Which listed ports are USB serial devices, each known by the stable name that finds it again;
// a stable name counts only where it leads to its tty's node.
void TestLink::usbSerialDevicesOfTheList()
{
    FakeSystem system;
    system.addUart("ttyS0", {});
    const QString uno = system.addUsbBoard(
        "ttyACM0", "Arduino (www.arduino.cc)", "Arduino Uno", "usb-Arduino_Uno_7583-if00", {});
    // An adapter that udev gave no stable name: USB, but nothing finds it again after a replug.
    system.addUsbBoard("ttyUSB0", "FTDI", "FT232R USB UART", "usb-FTDI-if00", {});
    QVERIFY(QFile::remove(system.dev() + "/serial/by-id/usb-FTDI-if00"));
    // A stable name on a built-in port, and one that leads elsewhere than its tty's node.
    system.relink("pci-uart-if00", "ttyS0");
    QVERIFY(QDir().mkpath(system.dev() + "/elsewhere"));
    QFile(system.dev() + "/elsewhere/ttyACM0").open(QIODevice::WriteOnly);
    QVERIFY(QFile::link("../../elsewhere/ttyACM0", system.dev() + "/serial/by-id/usb-0-if00"));

    std::map<std::string, std::string> usb;
    for (const serial::PortEntry &port : serial::listPorts())
        usb[port.name] = port.usbDevice;
    const QString dev = system.dev();
    QCOMPARE(usb,
        (std::map<std::string, std::string> {{uno.toStdString(), uno.toStdString()},
            {(dev + "/serial/by-id/pci-uart-if00").toStdString(), ""},
            {(dev + "/ttyUSB0").toStdString(), ""}}));
}

void TestLink::portDescriptions_data()
{
    QTest::addColumn<QString>("name"); // "@" stands for the device folder
    QTest::addColumn<QString>("description");
    QTest::newRow("by-id name") << "@/serial/by-id/usb-Arduino_Uno-if00"
                                << "Arduino (www.arduino.cc) Arduino Uno (@/ttyACM0)";
    QTest::newRow("kernel name") << "@/ttyACM0"
                                 << "Arduino (www.arduino.cc) Arduino Uno";
    QTest::newRow("adapter, product naming its maker") << "@/ttyUSB0"
                                                       << "FTDI FT232R USB UART";
    QTest::newRow("UART") << "COM1"
                          << "serial8250";
    QTest::newRow("unknown") << "/dev/pts/999"
                             << "";
}

void TestLink::portDescriptions()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    FakeSystem system;
    system.addUart("ttyS0", {});
    system.addUsbBoard(
        "ttyACM0", "Arduino (www.arduino.cc)", "Arduino Uno", "usb-Arduino_Uno-if00", {});
    // A USB-serial adapter's tty sits one level below its interface.
    system.addUsbBoard("ttyUSB0", "FTDI", "FTDI FT232R USB UART", "usb-FTDI-if00", {});
    const QString interface = system.sysfs() + "/devices/usb1/1-ttyUSB0/1-ttyUSB0:1.0";
    QVERIFY(QDir().mkpath(interface + "/ttyUSB0"));
    QFile::remove(system.sysfs() + "/class/tty/ttyUSB0/device");
    QVERIFY(QFile::link(interface + "/ttyUSB0", system.sysfs() + "/class/tty/ttyUSB0/device"));

    name.replace("@", system.dev());
    description.replace("@", system.dev());
    QCOMPARE(QString::fromStdString(serial::describePort(name.toStdString())), description);
}

void TestLink::windowsPortEntries_data()
{
    QTest::addColumn<QString>("name"); // the registry's
    QTest::addColumn<QStringList>(
        "device"); // port name, friendly name, maker, hardware id, instance id
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("usb");
    const QString uno = "USB\\VID_2341&PID_0043\\75833353035161A0C1";
    QTest::newRow("Arduino on Windows' own driver")
        << "COM3"
        << QStringList {"COM3", "USB Serial Device (COM3)", "Microsoft",
               "USB\\VID_2341&PID_0043&REV_0001", uno}
        << "Arduino USB Serial Device" << true;
    QTest::newRow("Arduino on its own driver")
        << "COM4"
        << QStringList {"COM4", "Arduino Uno (COM4)", "Arduino LLC (www.arduino.cc)",
               "USB\\VID_2341&PID_0043&REV_0001", uno}
        << "Arduino Uno" << true;
    QTest::newRow("Arduino.org vendor id")
        << "COM12"
        << QStringList {"COM12", "Arduino Uno WiFi (COM12)", "", "USB\\VID_2A03&PID_0057",
               "USB\\VID_2A03&PID_0057\\1"}
        << "Arduino Uno WiFi" << true;
    QTest::newRow("CH340") << "COM5"
                           << QStringList {"COM5", "USB-SERIAL CH340 (COM5)", "wch.cn",
                                  "USB\\VID_1A86&PID_7523&REV_0254",
                                  "USB\\VID_1A86&PID_7523\\5&2A3B8F0&0&2"}
                           << "WCH USB-SERIAL CH340" << true;
    QTest::newRow("FTDI on its own bus")
        << "COM6"
        << QStringList {"COM6", "USB Serial Port (COM6)", "FTDI",
               "FTDIBUS\\COMPORT&VID_0403&PID_6001", "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000"}
        << "FTDI USB Serial Port" << true;
    QTest::newRow("CP210x, maker in the name")
        << "COM7"
        << QStringList {"COM7", "Silicon Labs CP210x USB to UART Bridge (COM7)",
               "Silicon Laboratories", "USB\\VID_10C4&PID_EA60&REV_0100",
               "USB\\VID_10C4&PID_EA60\\0001"}
        << "Silicon Labs CP210x USB to UART Bridge" << true;
    QTest::newRow("unknown USB vendor")
        << "COM8"
        << QStringList {"COM8", "USB Serial Device (COM8)", "Microsoft", "USB\\VID_1234&PID_5678",
               "USB\\VID_1234&PID_5678\\X"}
        << "USB Serial Device" << true;
    QTest::newRow("maker of the driver's own")
        << "COM13"
        << QStringList {"COM13", "Prolific USB-to-Serial Comm Port (COM13)", "Prolific",
               "USB\\VID_067B&PID_2303", "USB\\VID_067B&PID_2303\\5&1"}
        << "Prolific USB-to-Serial Comm Port" << true;
    QTest::newRow("built-in port")
        << "COM1"
        << QStringList {"COM1", "Communications Port (COM1)", "(Standard port types)",
               "ACPI\\PNP0501", "ACPI\\PNP0501\\0"}
        << "Communications Port" << false;
    QTest::newRow("name in other capitals")
        << "COM10"
        << QStringList {"com10", "Arduino Mega 2560 (com10)", "", "USB\\VID_2341&PID_0042",
               "USB\\VID_2341&PID_0042\\9"}
        << "Arduino Mega 2560" << true;
    QTest::newRow("no device for the name (Wine)")
        << "COM9" << QStringList {"COM2", "Communications Port (COM2)", "", "", ""} << "" << false;
    QTest::newRow("the printer port of the class")
        << "COM11" << QStringList {"LPT1", "Printer Port (LPT1)", "", "", ""} << "" << false;
    QTest::newRow("vendor id without a product id")
        << "COM14"
        << QStringList {"COM14", "Bridge (COM14)", "", "USB\\VID_0403", "USB\\VID_0403\\1"}
        << "FTDI Bridge" << false;
}

// From what SetupAPI says of the Ports class to the list's entries: the registry's names stay the
// entries, described as Device Manager describes them, and a USB serial device known by its
// instance id.
void TestLink::windowsPortEntries()
{
    QFETCH(QString, name);
    QFETCH(QStringList, device);
    QFETCH(QString, description);
    QFETCH(bool, usb);
    const serial::PortDevice found {device[0].toStdString(), device[1].toStdString(),
        device[2].toStdString(), device[3].toStdString(), device[4].toStdString()};
    const serial::PortDevice other {
        "COM99", "Other (COM99)", "Other", "USB\\VID_1111&PID_2222", "USB\\VID_1111&PID_2222\\7"};
    const std::vector<serial::PortEntry> entries
        = serial::entriesOfPorts({name.toStdString(), "COM99"}, {other, found});
    QCOMPARE(entries.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(entries[0].name), name);
    QCOMPARE(QString::fromStdString(entries[0].description), description);
    QCOMPARE(QString::fromStdString(entries[0].usbDevice), usb ? device[4] : QString());
    // The other port keeps its own device.
    QCOMPARE(entries[1].usbDevice, other.instanceId);
}

void TestLink::namesOfTheSameDevice_data()
{
    QTest::addColumn<QString>("first"); // "@" stands for the device folder
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("COM1, its device") << "COM1"
                                      << "@/ttyS0" << true;
    QTest::newRow("com1, its device") << "com1"
                                      << "@/ttyS0" << true;
    QTest::newRow("COM2, the first port") << "COM2"
                                          << "@/ttyS0" << false;
    QTest::newRow("by-id, its target") << "@/serial/by-id/usb-Uno-if00"
                                       << "@/ttyACM0" << true;
    QTest::newRow("by-id, another board") << "@/serial/by-id/usb-Uno-if00"
                                          << "@/ttyACM1" << false;
    QTest::newRow("by-id, a name that has gone") << "@/serial/by-id/usb-Uno-if00"
                                                 << "@/ttyACM7" << false;
    QTest::newRow("two missing names") << "@/ttyACM7"
                                       << "@/ttyACM8" << false;
}

void TestLink::namesOfTheSameDevice()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    FakeSystem system;
    PtyController uno;
    PtyController other;
    system.addUart("ttyS0", {});
    system.addUsbBoard("ttyACM0", "Arduino", "Uno", "usb-Uno-if00", uno.path());
    system.addUsbBoard("ttyACM1", "Arduino", "Mega", "usb-Mega-if00", other.path());
    first.replace("@", system.dev());
    second.replace("@", system.dev());
    QCOMPARE(serial::namesSamePort(first.toStdString(), second.toStdString()), same);
    QCOMPARE(serial::namesSamePort(second.toStdString(), first.toStdString()), same);
}

void TestLink::portNamesAreSortedWithoutRegardToCase()
{
    const std::vector<std::string> sorted = namesOf(readPorts([] {
        return std::vector<serial::PortEntry> {
            {"COM2"}, {"com3"}, {"COM10"}, {"/dev/ttyUSB0"}, {"COM1"}};
    }));
    QStringList names;
    for (const std::string &name : sorted)
        names.append(QString::fromStdString(name));
    QCOMPARE(names, (QStringList {"/dev/ttyUSB0", "COM1", "COM10", "COM2", "com3"}));
}

void TestLink::unreadablePortListGivesTheReadingError()
{
    try {
        serial::listPortsIn({"/no/such/sysfs", "/dev"});
        QFAIL("reading a missing folder should fail");
    } catch (const serial::SerialError &error) {
        QCOMPARE(error.operation(), serial::Operation::ListPorts);
        QCOMPARE(error.osCode(), ENOENT);
    }
    QCOMPARE(failureOf([] {
        readPorts([]() -> std::vector<serial::PortEntry> {
            throw serial::SerialError(serial::Operation::ListPorts, 2);
        });
    }),
        QString("Error reading Combo1.ComProperty: Registry error (win error code: 2)"));
}

QTEST_MAIN(TestLink)
#include "tst_link.moc"
