// The last USB board: which port the window starts on, and what is remembered when a port opens,
// on a fake device tree with the settings in a folder of the test's own ($XDG_CONFIG_HOME).
#include "channel_start.h"
#include "channels.h"
#include "com_port.h"
#include "command_line.h"
#include "fake_system.h"
#include "last_board.h"
#include "main_window.h"
#include "modal_boxes.h"
#include "pty_controller.h"
#include "serial_device_posix.h"
#include "virtual_scheduler.h"
#include "window_controls.h"

#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

enum class Change { None, Replugged, Repointed, SettingsAreAFolder, SettingsAreAFifo };

constexpr char kUno[] = "usb-Arduino_Uno_7583-if00";
constexpr char kMega[] = "usb-Arduino_Mega_9941-if00";

// The window as the program starts it, with the given options, on the virtual clock: each
// channel's start port from the last boards, and each port that opens handed to them.
struct Start
{
    explicit Start(const QStringList &options)
    {
        commandLine.process(QStringList {"latasrgb"} + options);
        lastBoard = std::make_unique<LastBoard>();
        window = std::make_unique<MainWindow>(clock, std::make_unique<serial::PosixDevice>());
        startChannels(window->channels(), *lastBoard, commandLine);
    }

    Can &can(int channel) const { return window->channels().can(channel); }

    // "Activar" and its tick: true when the port opened.
    bool activate()
    {
        ModalBoxes boxes;
        WindowControls(*window).activateButton->click();
        clock.advanceBy(100ms);
        return boxes.records().isEmpty();
    }

    VirtualScheduler clock;
    CommandLine commandLine;
    std::unique_ptr<LastBoard> lastBoard;
    std::unique_ptr<MainWindow> window;
};

bool isFifo(const QByteArray &path)
{
    struct stat status;
    return ::stat(path.constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// A FIFO blocks whoever opens it to read until a writer comes. If the FIFO is still waited on
// after a while, this opens and closes its writing end, so that a start that blocks on it goes
// on (and the test says so) instead of hanging.
class FifoRescue
{
public:
    explicit FifoRescue(const QString &path)
        : m_thread([this, fifo = QFile::encodeName(path)] {
            std::unique_lock lock(m_mutex);
            if (m_ended.wait_for(lock, 20s, [this] { return m_done; }))
                return;
            // Opens only while a reader waits on the FIFO; then the reader sees it empty.
            while (!m_done) {
                const int fd = isFifo(fifo) ? ::open(fifo.constData(), O_WRONLY | O_NONBLOCK) : -1;
                if (fd >= 0) {
                    m_rescued = true;
                    ::close(fd);
                }
                m_ended.wait_for(lock, 100ms, [this] { return m_done; });
            }
        })
    { }
    ~FifoRescue()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_all();
        m_thread.join();
    }

    bool rescued()
    {
        std::lock_guard lock(m_mutex);
        return m_rescued;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    bool m_rescued = false;
    std::thread m_thread; // last: it uses the members above
};

} // namespace

class TestLastBoard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void portAtTheStart_data();
    void portAtTheStart();
    void rememberedWhenItsPortOpens_data();
    void rememberedWhenItsPortOpens();
    void nothingWrittenUntilABoardIsRemembered();
    void eachChannelRemembersItsBoard();
    void settingsThatCannotBeWrittenChangeNothing_data();
    void settingsThatCannotBeWrittenChangeNothing();

private:
    // The settings file as the program names it, inside the test's folder.
    QString settingsFile() const { return m_settings->filePath("LatasRGB/LatasRGB.conf"); }
    void writeSettings(const QByteArray &content) const;
    void makeFifo() const;
    // The board the file holds for the channel; empty when none.
    QString rememberedBoard(int channel = 1) const;

    std::unique_ptr<QTemporaryDir> m_settings;
};

// The user's settings of this process are the test's, in a new folder for each case, so that
// nothing that QSettings keeps in the process carries over.
void TestLastBoard::init()
{
    m_settings = std::make_unique<QTemporaryDir>();
    QVERIFY(m_settings->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_settings->path()));
}

void TestLastBoard::writeSettings(const QByteArray &content) const
{
    QVERIFY(QDir().mkpath(m_settings->filePath("LatasRGB")));
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestLastBoard::makeFifo() const
{
    QVERIFY(QDir().mkpath(m_settings->filePath("LatasRGB")));
    QCOMPARE(::mkfifo(QFile::encodeName(settingsFile()).constData(), 0600), 0);
}

// The board as the file holds it (a QSettings of this process would answer from its cache).
QString TestLastBoard::rememberedBoard(int channel) const
{
    QFile file(settingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray key = channel == 1 ? QByteArray("lastUsbBoard=")
                                        : "lastUsbBoard" + QByteArray::number(channel) + "=";
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return QString::fromUtf8(line.mid(key.size()));
    }
    return QString();
}

void TestLastBoard::portAtTheStart_data()
{
    // "<dev>" stands for the device folder, "<by-id>" for its stable names' folder.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("change");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("port"); // "<by-id>" as above; empty: the board's stable name
    const QByteArray uno = QByteArray("lastUsbBoard=<by-id>/") + kUno + "\n";
    const int none = int(Change::None);
    QTest::newRow("board plugged in") << uno << none << QStringList() << "";
    QTest::newRow("board plugged in again as ttyACM1")
        << uno << int(Change::Replugged) << QStringList() << "";
    QTest::newRow("board not plugged in")
        << QByteArray("lastUsbBoard=<by-id>/") + kMega << none << QStringList() << "COM1";
    QTest::newRow("nothing remembered") << QByteArray() << none << QStringList() << "COM1";
    QTest::newRow("port given") << uno << none << QStringList {"--port", "/dev/ttyS2"}
                                << "/dev/ttyS2";
    static const char garbage[] = "\xff\xfe[[\0=\n=lastUsbBoard\n[";
    QTest::newRow("garbage") << QByteArray(garbage, sizeof garbage - 1) << none << QStringList()
                             << "COM1";
    QTest::newRow("a list of names") << QByteArray("lastUsbBoard=<by-id>/") + kUno + ", x\n"
                                     << none << QStringList() << "COM1";
    QTest::newRow("a kernel name")
        << QByteArray("lastUsbBoard=<dev>/ttyACM0\n") << none << QStringList() << "COM1";
    QTest::newRow("a way out of the stable names")
        << QByteArray("lastUsbBoard=<by-id>/../../ttyACM0\n") << none << QStringList() << "COM1";
    QTest::newRow("a built-in port's stable name")
        << QByteArray("lastUsbBoard=<by-id>/pci-uart-if00\n") << none << QStringList() << "COM1";
    QTest::newRow("stable name pointed at a file that is no port")
        << uno << int(Change::Repointed) << QStringList() << "COM1";
    QTest::newRow("settings that cannot be read")
        << QByteArray() << int(Change::SettingsAreAFolder) << QStringList() << "COM1";
    QTest::newRow("settings that are a FIFO")
        << QByteArray() << int(Change::SettingsAreAFifo) << QStringList() << "COM1";
}

// The window starts on the remembered board's port where that board is plugged in now, and on
// "COM1" whatever else the settings hold; nothing opens until "Activar".
void TestLastBoard::portAtTheStart()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, change);
    QFETCH(QStringList, options);
    QFETCH(QString, port);
    FakeSystem system;
    PtyController uno;
    PtyController replugged;
    system.addUart("ttyS0", {});
    system.relink("pci-uart-if00", "ttyS0");
    const QString stable = system.addUsbBoard("ttyACM0", "Arduino", "Uno", kUno, uno.path());
    const QString byId = system.dev() + "/serial/by-id";
    if (Change(change) == Change::Replugged) {
        system.removeUsbBoard("ttyACM0", kUno);
        system.addUsbBoard("ttyACM1", "Arduino", "Uno", kUno, replugged.path());
    } else if (Change(change) == Change::Repointed) {
        QFile(system.dev() + "/sda").open(QIODevice::WriteOnly);
        system.relink(kUno, "sda");
    }
    if (Change(change) == Change::SettingsAreAFolder)
        QVERIFY(QDir().mkpath(settingsFile()));
    else if (Change(change) == Change::SettingsAreAFifo)
        makeFifo();
    else
        writeSettings(
            settings.replace("<by-id>", byId.toUtf8()).replace("<dev>", system.dev().toUtf8()));

    ModalBoxes boxes;
    FifoRescue rescue(settingsFile());
    Start start(options);
    QVERIFY2(!rescue.rescued(), "the start waited on the settings");
    const WindowControls ui(*start.window);
    QCOMPARE(ui.comPort->portName(), port.isEmpty() ? stable : port);
    QVERIFY(!ui.comPort->isOpen());
    QCOMPARE(boxes.records().size(), 0);
    if (port.isEmpty()) {
        QVERIFY(start.activate());
        PtyController &board = Change(change) == Change::Replugged ? replugged : uno;
        QVERIFY(board.answerProbe(*ui.comPort));
        QCOMPARE(board.takeBytes(), QByteArray("700"));
    }
}

void TestLastBoard::rememberedWhenItsPortOpens_data()
{
    QTest::addColumn<QString>("opened"); // "@" stands for the device folder
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("remembered"); // the Uno replaces the Mega
    QTest::newRow("board by its stable name")
        << QString("@/serial/by-id/") + kUno << QStringList() << true;
    QTest::newRow("board by its kernel name") << "@/ttyACM0" << QStringList() << true;
    QTest::newRow("board named on the command line")
        << "@/ttyACM0" << QStringList {"--port", "@/ttyACM0"} << false;
    QTest::newRow("built-in port") << "COM1" << QStringList() << false;
    QTest::newRow("pseudo-terminal") << "pty" << QStringList() << false;
}

// A USB board whose port opens is remembered by its stable name and replaces the board remembered
// before; any other port leaves the memory as it was.
void TestLastBoard::rememberedWhenItsPortOpens()
{
    QFETCH(QString, opened);
    QFETCH(QStringList, options);
    QFETCH(bool, remembered);
    FakeSystem system;
    PtyController uno;
    PtyController uart;
    PtyController pty;
    system.addUart("ttyS0", uart.path());
    const QString stable = system.addUsbBoard("ttyACM0", "Arduino", "Uno", kUno, uno.path());
    const QString mega = system.dev() + "/serial/by-id/" + kMega;
    writeSettings("lastUsbBoard=" + mega.toUtf8() + "\n");
    opened.replace("@", system.dev());
    options.replaceInStrings("@", system.dev());

    Start start(options);
    const WindowControls ui(*start.window);
    QCOMPARE(ui.comPort->portName(), options.isEmpty() ? "COM1" : opened);
    ui.comPort->setPortName(opened == "pty" ? pty.path() : opened);
    QVERIFY(start.activate());
    QCOMPARE(rememberedBoard(), remembered ? stable : mega);
}

// Ports that are not USB boards open and nothing is written, not even a folder; the first board
// that opens is.
void TestLastBoard::nothingWrittenUntilABoardIsRemembered()
{
    FakeSystem system;
    PtyController uno;
    PtyController uart;
    PtyController pty;
    system.addUart("ttyS0", uart.path());
    const QString stable = system.addUsbBoard("ttyACM0", "Arduino", "Uno", kUno, uno.path());
    Start start({});
    const WindowControls ui(*start.window);
    for (const QString &port : {QString("COM1"), pty.path()}) {
        ui.comPort->setPortName(port);
        QVERIFY(start.activate());
        QVERIFY2(QDir(m_settings->path()).isEmpty(), qPrintable(port));
    }
    ui.comPort->setPortName(stable);
    QVERIFY(start.activate());
    QCOMPARE(rememberedBoard(), stable);
}

// Each channel remembers the USB board that opened on it and starts on it next time; a board that
// opens on another channel moves there; a port the command line gives any channel is no other
// channel's start.
void TestLastBoard::eachChannelRemembersItsBoard()
{
    FakeSystem system;
    PtyController uno;
    PtyController mega;
    const QString unoName = system.addUsbBoard("ttyACM0", "Arduino", "Uno", kUno, uno.path());
    const QString megaName = system.addUsbBoard("ttyACM1", "Arduino", "Mega", kMega, mega.path());
    const auto activate = [](Start &start, int channel) {
        start.window->channels().show(channel);
        return start.activate();
    };
    {
        Start start({});
        start.can(1).port().setPortName(unoName);
        start.can(2).port().setPortName(megaName);
        QVERIFY(activate(start, 1) && activate(start, 2));
        QCOMPARE(rememberedBoard(1), unoName);
        QCOMPARE(rememberedBoard(2), megaName);
    }
    {
        Start start({});
        QCOMPARE(start.can(1).port().portName(), unoName);
        QCOMPARE(start.can(2).port().portName(), megaName);
        QVERIFY(!start.can(3).hasBoard());
        // The Uno moves to channel 3.
        start.can(1).port().setPortName(QStringLiteral("COM1"));
        start.can(3).port().setPortName(unoName);
        QVERIFY(activate(start, 3));
        QCOMPARE(rememberedBoard(1), QString());
        QCOMPARE(rememberedBoard(3), unoName);
    }
    {
        Start start({});
        QCOMPARE(start.can(1).port().portName(), QStringLiteral("COM1"));
        QCOMPARE(start.can(3).port().portName(), unoName);
    }
    {
        Start start({"--port", "4=" + system.dev() + "/ttyACM0"});
        QVERIFY(!start.can(3).hasBoard()); // its board is channel 4's now
        QCOMPARE(start.can(4).port().portName(), system.dev() + "/ttyACM0");
        QCOMPARE(start.can(2).port().portName(), megaName);
    }
}

void TestLastBoard::settingsThatCannotBeWrittenChangeNothing_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("a folder") << int(Change::SettingsAreAFolder);
    QTest::newRow("a FIFO") << int(Change::SettingsAreAFifo);
}

void TestLastBoard::settingsThatCannotBeWrittenChangeNothing()
{
    QFETCH(int, change);
    FakeSystem system;
    PtyController uno;
    system.addUsbBoard("ttyACM0", "Arduino", "Uno", kUno, uno.path());
    if (Change(change) == Change::SettingsAreAFolder)
        QVERIFY(QDir().mkpath(settingsFile()));
    else
        makeFifo();
    ModalBoxes boxes;
    FifoRescue rescue(settingsFile());
    Start start({});
    WindowControls(*start.window).comPort->setPortName(system.dev() + "/ttyACM0");
    QVERIFY(start.activate());
    QVERIFY2(!rescue.rescued(), "remembering waited on the settings");
    QVERIFY(uno.answerProbe(*WindowControls(*start.window).comPort));
    QCOMPARE(uno.takeBytes(), QByteArray("700"));
    QCOMPARE(boxes.records().size(), 0);
    if (Change(change) == Change::SettingsAreAFolder)
        QVERIFY(QFileInfo(settingsFile()).isDir());
    else
        QVERIFY(isFifo(QFile::encodeName(settingsFile())));
}

QTEST_MAIN(TestLastBoard)
#include "tst_last_board.moc"
