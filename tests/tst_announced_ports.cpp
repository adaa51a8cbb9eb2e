// Announced ports: the private folder where virtual boards put links to their pseudo-terminals,
// which links the port dialog offers, and the real latasrgb-placa announcing and withdrawing its
// port.
#include "announced_ports.h"
#include "com_port.h"
#include "modal_boxes.h"
#include "port_dialog.h"
#include "program_port.h"
#include "runtime_folder_scope.h"
#include "serial_device_posix.h"
#include "window_rig.h"

#include <QComboBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr uid_t kOtherUser = 65534; // nobody

enum class Case {
    LiveBoard,
    SlaveClosed,
    ProcessGone,
    ProcessDoesNotHoldTheSlave,
    OutsideThePtyFolder,
    RegularFileTarget,
    DotDotIntoThePtyFolder,
    NotALink,
    NameWithoutProcessId,
    LinkOfAnotherUser,
    FolderOthersMayWrite,
    FolderOfAnotherUser,
    FolderIsALink,
};

std::string linkName(const QString &folder, qint64 pid)
{
    return QStringLiteral("%1/placa-%2").arg(folder).arg(pid).toStdString();
}

bool makeLink(const std::string &target, const std::string &name)
{
    return ::symlink(target.c_str(), name.c_str()) == 0;
}

// The id of a process that has ended.
qint64 endedProcessId()
{
    QProcess process;
    process.start(QStringLiteral("true"));
    process.waitForFinished();
    return process.processId() ? process.processId() : 0x3fffffff;
}

// What stands beside a board's link, saying whether it restarts on open.
enum class Flags {
    AnnouncedRestarting,
    AnnouncedNotRestarting,
    Words,
    Fifo,
    LinkToAFileThatSaysSo,
    LeftByAKilledBoard,
};

// The announced entry of the system's port list with that name.
std::optional<serial::PortEntry> listedEntry(const QString &name)
{
    for (const serial::PortEntry &entry : serial::listPortsWithAnnounced()) {
        if (entry.name == name.toStdString())
            return entry;
    }
    return std::nullopt;
}

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    ::lstat(path.toLocal8Bit().constData(), &info);
    return info.st_mode & 07777;
}

// Starts latasrgb-placa with its window offscreen, in the runtime folder given or else the one
// the environment names; false when it did not start.
bool startBoardProgram(QProcess &board, const QStringList &options, const QString &runtime = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!runtime.isEmpty())
        environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    board.setProcessEnvironment(environment);
    board.start(QStringLiteral(LATAS_BOARD_PROGRAM), options);
    return board.waitForStarted();
}

} // namespace

class TestAnnouncedPorts : public QObject
{
    Q_OBJECT

private slots:
    void folderFromTheEnvironment_data();
    void folderFromTheEnvironment();
    void announcementIsPrivateAndWithdrawn();
    void announcementRefusesASharedFolder();
    void listsOnlyLiveBoardsOfTheUser_data();
    void listsOnlyLiveBoardsOfTheUser();
    void boardSaysWhetherItRestarts_data();
    void boardSaysWhetherItRestarts();
    void boardProcessAnnouncesAndWithdraws_data();
    void boardProcessAnnouncesAndWithdraws();
    void boardProcessRestartsWhenItsPortOpens_data();
    void boardProcessRestartsWhenItsPortOpens();
    void portWaitsForTheBoardProcess_data();
    void portWaitsForTheBoardProcess();
    void dialogOffersAnnouncedBoards();
};

void TestAnnouncedPorts::folderFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("runtimeDir");
    QTest::addColumn<QString>("folder");

    const QString fallback = QStringLiteral("/tmp/latasrgb-%1").arg(::geteuid());
    QTest::newRow("set") << QByteArray("/run/user/1000") << QString("/run/user/1000/latasrgb");
    QTest::newRow("unset") << QByteArray() << fallback;
    QTest::newRow("empty") << QByteArray("") << fallback;
    QTest::newRow("relative") << QByteArray("run/user") << fallback;
}

void TestAnnouncedPorts::folderFromTheEnvironment()
{
    QFETCH(QByteArray, runtimeDir);
    QFETCH(QString, folder);

    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    if (runtimeDir.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtimeDir);
    const QString found = QString::fromStdString(serial::announceFolder());
    wasSet ? qputenv("XDG_RUNTIME_DIR", saved) : qunsetenv("XDG_RUNTIME_DIR");
    QCOMPARE(found, folder);
}

void TestAnnouncedPorts::announcementIsPrivateAndWithdrawn()
{
    QTemporaryDir runtime;
    const QString folder = runtime.path() + "/latasrgb";
    PtyController pty;
    std::string name;
    {
        const serial::PortAnnouncement announcement(folder.toStdString(), pty.path().toStdString());
        QCOMPARE(announcement.error(), 0);
        name = announcement.name();
        QCOMPARE(name, linkName(folder, QCoreApplication::applicationPid()));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(QFile::symLinkTarget(QString::fromStdString(name)), pty.path());
        QCOMPARE(serial::listAnnouncedPorts(folder.toStdString()), std::vector<std::string> {name});
    }
    QVERIFY(!QFileInfo::exists(QString::fromStdString(name)));
    QVERIFY(!QFileInfo(QString::fromStdString(name)).isSymLink());
}

void TestAnnouncedPorts::announcementRefusesASharedFolder()
{
    QTemporaryDir runtime;
    const QString folder = runtime.path() + "/latasrgb";
    QVERIFY(QDir().mkdir(folder));
    ::chmod(folder.toLocal8Bit().constData(), 0777);
    PtyController pty;
    const serial::PortAnnouncement announcement(folder.toStdString(), pty.path().toStdString());
    QCOMPARE(announcement.error(), EPERM);
    QVERIFY(announcement.name().empty());
    QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
}

void TestAnnouncedPorts::listsOnlyLiveBoardsOfTheUser_data()
{
    QTest::addColumn<Case>("scenario");
    QTest::addColumn<bool>("listed");

    QTest::newRow("live board") << Case::LiveBoard << true;
    QTest::newRow("stale: the board's pseudo-terminal closed") << Case::SlaveClosed << false;
    QTest::newRow("stale: the board's process gone, its slave number reused")
        << Case::ProcessGone << false;
    QTest::newRow("a live process that does not hold the slave")
        << Case::ProcessDoesNotHoldTheSlave << false;
    QTest::newRow("points outside the pseudo-terminal folder")
        << Case::OutsideThePtyFolder << false;
    QTest::newRow("points at a regular file") << Case::RegularFileTarget << false;
    QTest::newRow("climbs out of the pseudo-terminal folder")
        << Case::DotDotIntoThePtyFolder << false;
    QTest::newRow("a regular file, not a link") << Case::NotALink << false;
    QTest::newRow("name without a process id") << Case::NameWithoutProcessId << false;
    QTest::newRow("link of another user") << Case::LinkOfAnotherUser << false;
    QTest::newRow("folder that others may write in") << Case::FolderOthersMayWrite << false;
    QTest::newRow("folder of another user") << Case::FolderOfAnotherUser << false;
    QTest::newRow("folder that is a link") << Case::FolderIsALink << false;
}

void TestAnnouncedPorts::listsOnlyLiveBoardsOfTheUser()
{
    QFETCH(Case, scenario);
    QFETCH(bool, listed);

    QTemporaryDir runtime;
    QString folder = runtime.path() + "/latasrgb";
    QVERIFY(QDir().mkdir(folder));
    ::chmod(folder.toLocal8Bit().constData(), 0700);
    const QByteArray folderPath = folder.toLocal8Bit();
    const std::string slave = [] {
        static PtyController live; // held by this process for the whole run
        return live.path().toStdString();
    }();
    const qint64 self = QCoreApplication::applicationPid();
    const std::string name = linkName(folder, self);
    const bool root = ::geteuid() == 0;

    switch (scenario) {
    case Case::LiveBoard:
        QVERIFY(makeLink(slave, name));
        break;
    case Case::SlaveClosed: {
        std::string closed;
        {
            PtyController gone;
            closed = gone.path().toStdString();
        }
        QVERIFY(!QFileInfo::exists(QString::fromStdString(closed)));
        QVERIFY(makeLink(closed, name));
        break;
    }
    case Case::ProcessGone:
        QVERIFY(makeLink(slave, linkName(folder, endedProcessId())));
        break;
    case Case::ProcessDoesNotHoldTheSlave:
        QVERIFY(makeLink(slave, linkName(folder, 1)));
        break;
    case Case::OutsideThePtyFolder:
        QVERIFY(makeLink("/dev/null", name));
        break;
    case Case::RegularFileTarget: {
        QFile file(runtime.path() + "/board");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(makeLink(file.fileName().toStdString(), name));
        break;
    }
    case Case::DotDotIntoThePtyFolder:
        QVERIFY(makeLink("/dev/pts/../ptmx", name));
        break;
    case Case::NotALink: {
        QFile file(QString::fromStdString(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    case Case::NameWithoutProcessId:
        QVERIFY(makeLink(slave, folder.toStdString() + "/placa-virtual"));
        break;
    case Case::LinkOfAnotherUser:
        if (!root)
            QSKIP("Needs root to give a link to another user");
        QVERIFY(makeLink(slave, name));
        QCOMPARE(::lchown(name.c_str(), kOtherUser, kOtherUser), 0);
        break;
    case Case::FolderOthersMayWrite:
        QVERIFY(makeLink(slave, name));
        ::chmod(folderPath.constData(), 0777);
        break;
    case Case::FolderOfAnotherUser:
        if (!root)
            QSKIP("Needs root to give a folder to another user");
        QVERIFY(makeLink(slave, name));
        QCOMPARE(::chown(folderPath.constData(), kOtherUser, kOtherUser), 0);
        break;
    case Case::FolderIsALink: {
        QVERIFY(makeLink(slave, name));
        const QString alias = runtime.path() + "/alias";
        QVERIFY(makeLink(folder.toStdString(), alias.toStdString()));
        folder = alias;
        break;
    }
    }

    const std::vector<std::string> ports = serial::listAnnouncedPorts(folder.toStdString());
    if (listed)
        QCOMPARE(ports, std::vector<std::string> {name});
    else
        QVERIFY2(ports.empty(), ports.empty() ? "" : ports.front().c_str());
}

void TestAnnouncedPorts::boardSaysWhetherItRestarts_data()
{
    QTest::addColumn<Flags>("flags");
    QTest::addColumn<QByteArray>("words"); // for Flags::Words
    QTest::addColumn<bool>("restarts");

    QTest::newRow("announced restarting") << Flags::AnnouncedRestarting << QByteArray() << true;
    QTest::newRow("announced not restarting: no file, as an older board")
        << Flags::AnnouncedNotRestarting << QByteArray() << false;
    QTest::newRow("among words it does not know")
        << Flags::Words << QByteArray("glows\nrestart-on-open\nsings") << true;
    QTest::newRow("without a line end") << Flags::Words << QByteArray("restart-on-open") << true;
    QTest::newRow("only words it does not know")
        << Flags::Words << QByteArray("restart-on-opening\n restart-on-open\n") << false;
    QTest::newRow("empty") << Flags::Words << QByteArray() << false;
    QTest::newRow("a FIFO: nothing read, no hang") << Flags::Fifo << QByteArray() << false;
    QTest::newRow("a link to a file that says so")
        << Flags::LinkToAFileThatSaysSo << QByteArray() << false;
    QTest::newRow("left by a killed board of the same process id")
        << Flags::LeftByAKilledBoard << QByteArray() << false;
}

// A board that restarts on open says so in a file beside its link, which the port list reads
// into its entry; one that does not (or an older one) has no such file. Only a regular file of
// the user counts.
void TestAnnouncedPorts::boardSaysWhetherItRestarts()
{
    QFETCH(Flags, flags);
    QFETCH(QByteArray, words);
    QFETCH(bool, restarts);

    QTemporaryDir runtime;
    const RuntimeFolderScope scope(runtime.path());
    const QString folder = QString::fromStdString(serial::announceFolder());
    const QString flagsName
        = QString::fromStdString(linkName(folder, QCoreApplication::applicationPid())) + ".flags";
    PtyController pty;
    if (flags == Flags::LeftByAKilledBoard) {
        QVERIFY(QDir().mkpath(folder));
        QFile stale(flagsName);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("restart-on-open\n");
    }
    const serial::PortAnnouncement announcement(
        folder.toStdString(), pty.path().toStdString(), flags == Flags::AnnouncedRestarting);
    QCOMPARE(announcement.error(), 0);
    const QString name = QString::fromStdString(announcement.name());
    switch (flags) {
    case Flags::AnnouncedRestarting:
        QCOMPARE(modeOf(flagsName), mode_t(0600));
        break;
    case Flags::AnnouncedNotRestarting:
    case Flags::LeftByAKilledBoard:
        QVERIFY(!QFileInfo::exists(flagsName));
        break;
    case Flags::Words: {
        QFile file(flagsName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(words);
        break;
    }
    case Flags::Fifo:
        QCOMPARE(::mkfifo(flagsName.toLocal8Bit().constData(), 0600), 0);
        break;
    case Flags::LinkToAFileThatSaysSo: {
        QFile file(runtime.path() + "/says-so");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("restart-on-open\n");
        file.close();
        QVERIFY(makeLink(file.fileName().toStdString(), flagsName.toStdString()));
        break;
    }
    }

    QCOMPARE(serial::announcedPortRestartsOnOpen(name.toStdString()), restarts);
    const std::optional<serial::PortEntry> entry = listedEntry(name);
    QVERIFY(entry);
    QCOMPARE(entry->restartsOnOpen, restarts);
    QCOMPARE(entry->description, "Placa virtual LatasRGB (" + pty.path().toStdString() + ")");
}

void TestAnnouncedPorts::boardProcessAnnouncesAndWithdraws_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("withdrawn");

    QTest::newRow("SIGTERM") << SIGTERM << true;
    QTest::newRow("SIGINT") << SIGINT << true;
    QTest::newRow("SIGKILL leaves a stale link") << SIGKILL << false;
}

// The real program: it announces its port in a private folder, the PC writes a code through the
// announced name, the code comes out on the standard output, and a signal ends the program with
// the link removed (SIGKILL cannot be caught: its link stays, but is no longer listed).
void TestAnnouncedPorts::boardProcessAnnouncesAndWithdraws()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, withdrawn);

    QTemporaryDir runtime;
    const QString folder = runtime.path() + "/latasrgb";
    QProcess board;
    QVERIFY(startBoardProgram(board, {}, runtime.path()));
    const QString name = QString::fromStdString(linkName(folder, board.processId()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(name).isSymLink(), 20000);
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(serial::listAnnouncedPorts(folder.toStdString()),
        std::vector<std::string> {name.toStdString()});

    serial::PosixDevice pc;
    pc.open(name.toStdString());
    pc.applyLineSettings(LineSettings {});
    QCOMPARE(pc.writeSome("750", 3), std::size_t(3));
    QTRY_VERIFY_WITH_TIMEOUT(board.canReadLine(), 10000);
    const QByteArray line = board.readLine();
    QVERIFY2(QRegularExpression("^[0-9]+ 750\n$").match(QString::fromLatin1(line)).hasMatch(),
        line.constData());
    pc.close();

    ::kill(static_cast<pid_t>(board.processId()), signalNumber);
    QVERIFY(board.waitForFinished(20000));
    // Nothing on standard error but its port: no word about a sound server it did not need.
    for (const QByteArray &said : board.readAllStandardError().split('\n')) {
        QVERIFY2(said.isEmpty() || said.startsWith("latasrgb-placa: puerto ")
                || said == "This plugin does not support propagateSizeHints()",
            said.constData());
    }
    if (withdrawn) {
        QCOMPARE(board.exitStatus(), QProcess::NormalExit);
        QCOMPARE(board.exitCode(), 0);
    }
    QCOMPARE(QFileInfo(name).isSymLink(), !withdrawn);
    QVERIFY(serial::listAnnouncedPorts(folder.toStdString()).empty());
}

void TestAnnouncedPorts::boardProcessRestartsWhenItsPortOpens_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("restarts");
    QTest::addColumn<QByteArrayList>("codes");

    QTest::newRow("--restart-on-open --boot-ms 2000")
        << QStringList {"--restart-on-open", "--boot-ms", "2000"} << true << QByteArrayList {"850"};
    QTest::newRow("by default, no restart")
        << QStringList {} << false << QByteArrayList {"750", "850"};
}

// The real program on real time: it says in its announcement whether it restarts; a program
// that opens its port and writes the probe and a code at once hears the greeting, after the
// boot time when the board restarts (the code lost in it) and at once when it does not; a code
// after the greeting arrives. Ended by SIGTERM, it withdraws the link and its flags.
void TestAnnouncedPorts::boardProcessRestartsWhenItsPortOpens()
{
    QFETCH(QStringList, options);
    QFETCH(bool, restarts);
    QFETCH(QByteArrayList, codes);

    QTemporaryDir runtime;
    const RuntimeFolderScope scope(runtime.path());
    QProcess board;
    QVERIFY(startBoardProgram(board, options));
    const QString name = QString::fromStdString(
        linkName(QString::fromStdString(serial::announceFolder()), board.processId()));
    // Its port named: the board runs, its start greeting written long before the opening.
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += board.readAllStandardError()).contains("puerto "), 20000);
    QVERIFY(QFileInfo(name).isSymLink());
    const std::optional<serial::PortEntry> entry = listedEntry(name);
    QVERIFY(entry);
    QCOMPARE(entry->restartsOnOpen, restarts);

    ProgramPort port(name);
    QVERIFY(port.isOpen());
    QElapsedTimer opened;
    opened.start();
    port.dropUnread();
    QVERIFY(port.write("\n\n\n750"));
    QByteArray heard;
    QTRY_VERIFY_WITH_TIMEOUT((heard += port.readAll()).contains(kBoardGreeting), 20000);
    const qint64 greetedAfter = opened.elapsed();
    qInfo("greeting heard %lld ms after the opening", greetedAfter);
    QCOMPARE(heard, QByteArray(kBoardGreeting));
    if (restarts) // longer than an Uno's, so that the boot time given is seen to count
        QVERIFY2(greetedAfter >= 2000, QByteArray::number(greetedAfter).constData());
    QVERIFY(port.write("850"));

    QByteArrayList read;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            while (board.canReadLine())
                read.append(board.readLine().split(' ').last().trimmed());
            return read.contains("850");
        }(),
        20000);
    QCOMPARE(read, codes);

    ::kill(static_cast<pid_t>(board.processId()), SIGTERM);
    QVERIFY(board.waitForFinished(20000));
    QVERIFY(!QFileInfo(name).isSymLink());
    QVERIFY(!QFileInfo::exists(name + ".flags"));
}

void TestAnnouncedPorts::portWaitsForTheBoardProcess_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("waits");
    QTest::newRow("--restart-on-open --boot-ms 300")
        << QStringList {"--restart-on-open", "--boot-ms", "300"} << true;
    QTest::newRow("by default, no restart") << QStringList {} << false;
}

// LatasRGB's port on the real program, on real time: on a board that says it restarts, the port
// waits for its greeting and every code written meanwhile arrives after it, in order; on one
// that does not, nothing waits.
void TestAnnouncedPorts::portWaitsForTheBoardProcess()
{
    QFETCH(QStringList, options);
    QFETCH(bool, waits);

    QTemporaryDir runtime;
    const RuntimeFolderScope scope(runtime.path());
    QProcess board;
    QVERIFY(startBoardProgram(board, options));
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += board.readAllStandardError()).contains("puerto "), 20000);
    const QString name = QString::fromStdString(
        linkName(QString::fromStdString(serial::announceFolder()), board.processId()));

    ComPort port(std::make_unique<serial::PosixDevice>());
    port.setPortName(name);
    QElapsedTimer opened;
    opened.start();
    port.open();
    QCOMPARE(port.isStarting(), waits);
    const QByteArrayList sent {"700", "750", "800", "850", "900"};
    for (const QByteArray &code : sent)
        port.write(code);
    QTRY_VERIFY_WITH_TIMEOUT(!port.isStarting(), 20000);
    qInfo("the port waited %lld ms", waits ? opened.elapsed() : 0LL);
    if (waits)
        QVERIFY2(opened.elapsed() >= 300, QByteArray::number(opened.elapsed()).constData());

    QByteArrayList read;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            while (board.canReadLine())
                read.append(board.readLine().split(' ').last().trimmed());
            return read.size() >= sent.size();
        }(),
        20000);
    QCOMPARE(read, sent);
    port.close();
    ::kill(static_cast<pid_t>(board.processId()), SIGTERM);
    QVERIFY(board.waitForFinished(20000));
}

// "Seleccionar COM de Arduino" lists the announced boards next to the system's ports.
void TestAnnouncedPorts::dialogOffersAnnouncedBoards()
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    WindowRig rig;
    const serial::PortAnnouncement announcement(
        serial::announceFolder(), rig.board.path().toStdString());
    QStringList offered;
    QString description;
    {
        ModalBoxes boxes([&](QWidget &modal) {
            if (auto *dialog = qobject_cast<PortDialog *>(&modal)) {
                for (int i = 0; i < PortDialogControls(*dialog).portBox->count(); ++i) {
                    offered.append(PortDialogControls(*dialog).portBox->itemText(i));
                    if (offered.last() == QString::fromStdString(announcement.name()))
                        description = PortDialogControls(*dialog)
                                          .portBox->itemData(i, Qt::ToolTipRole)
                                          .toString();
                }
            }
            ModalBoxes::closeNormally(modal);
        });
        rig.ui.selectPortButton->click();
    }
    qputenv("XDG_RUNTIME_DIR", saved);
    QVERIFY(!announcement.name().empty());
    QVERIFY2(offered.contains(QString::fromStdString(announcement.name())),
        qPrintable(offered.join(", ")));
    // Described by the board's title, as a USB board is by its maker and product.
    QCOMPARE(description, "Placa virtual LatasRGB (" + rig.board.path() + ")");
}

QTEST_MAIN(TestAnnouncedPorts)

#include "tst_announced_ports.moc"
