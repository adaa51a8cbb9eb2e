// The serial link below the window: the POSIX backend on a pseudo-terminal, the port component's
// setters on an open and a closed port, its errors, port names and the system's port list.
#include "com_port.h"
#include "com_port_error.h"
#include "fake_system.h"
#include "flaky_device.h"
#include "port_dialog.h"
#include "port_list.h"
#include "pty_controller.h"
#include "serial_device_posix.h"

#include <QtTest>

#include <cerrno>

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

QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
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
    void openFailures_data();
    void openFailures();
    void portNamesAsDevicePaths_data();
    void portNamesAsDevicePaths();
    void settersOnAClosedPortOnlyStore();
    void heldBackConfigurationIsWrittenOnce();
    void closeOfAGoneDevice();
    void closeLetsTheWrittenCodesLeave();
    void portListFromSysfs();
    void portDescriptions_data();
    void portDescriptions();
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
    QCOMPARE(open.port.dataBits(), Data7);
    open.port.setDataBits(Data8);
    QCOMPARE(failureOf([&] { open.port.setParity(EvenParity); }), refused);
    open.port.setParity(NoParity);

    // Termios has no DSR output flow.
    FlowSettings dsr = open.port.flowControl();
    dsr.outDsrFlow = true;
    QCOMPARE(failureOf([&] { open.port.setFlowControl(dsr); }), refused);
    // The link stays open and the port holds the new value.
    QVERIFY(open.port.isOpen());
    QVERIFY(open.port.flowControl().outDsrFlow);
}

void TestLink::writesGoOutAsTheyAre()
{
    OpenPort open;
    QCOMPARE(open.port.write("999"), 3);
    QCOMPARE(open.port.write("111"), 3);
    QCOMPARE(open.board.takeBytes(), QByteArray("999111"));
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

void TestLink::portListFromSysfs()
{
    FakeSystem system;
    system.addUart("ttyS0", {}); // a real UART
    system.addTty("ttyS1", true, "0"); // a legacy slot with no chip behind it
    const QString uno = system.addUsbBoard(
        "ttyACM0", "Arduino (www.arduino.cc)", "Arduino Uno", "usb-Arduino_Uno_7583-if00", {});
    system.addTty("ttyUSB1", true); // a USB adapter that udev gave no stable name
    system.addTty("tty1", false); // a virtual console
    std::vector<std::string> ports = serial::listPorts();
    std::sort(ports.begin(), ports.end());
    const QString dev = system.dev();
    QCOMPARE(ports,
        (std::vector<std::string> {
            uno.toStdString(), (dev + "/ttyS0").toStdString(), (dev + "/ttyUSB1").toStdString()}));

    // A board with two stable names is listed once, by the first in name order.
    system.addUsbBoard("ttyACM1", "Maker", "Board", "usb-b-if00", {});
    system.relink("usb-a-if00", "ttyACM1");
    ports = serial::listPorts();
    QCOMPARE(
        std::count(ports.begin(), ports.end(), (dev + "/serial/by-id/usb-a-if00").toStdString()),
        1);
    QCOMPARE(
        std::count(ports.begin(), ports.end(), (dev + "/serial/by-id/usb-b-if00").toStdString()),
        0);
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
    const QStringList names = readPortNames([] {
        return std::vector<std::string> {"COM2", "com3", "COM10", "/dev/ttyUSB0", "COM1"};
    });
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
        readPortNames([]() -> std::vector<std::string> {
            throw serial::SerialError(serial::Operation::ListPorts, 2);
        });
    }),
        QString("Error reading Combo1.ComProperty: Registry error (win error code: 2)"));
}

QTEST_MAIN(TestLink)
#include "tst_link.moc"
