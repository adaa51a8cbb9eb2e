// The virtual board's cost. First, in one process: the time from the last byte of a code written
// by LatasRGB's window to the board's new levels (the pseudo-terminal, the socket notifier, the
// board's UART model and the firmware's controller), median and worst over many codes. Then the
// real latasrgb-placa as its own process: its CPU use over 10 s idle and over 10 s of LatasRGB's
// PC sequence ("Secuencia PC1") sent to it. Last, how long LatasRGB's port holds its codes after
// it opens a board that restarts: the real latasrgb-placa restarting as an Uno does, and a board
// in this process that did not restart and answers the probe.
#include "virtual_board.h"
#include "announced_ports.h"
#include "bench_window.h"
#include "board_pty.h"
#include "com_port.h"
#include "main_window.h"
#include "serial_device_posix.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

void runFor(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

void latency(int codes)
{
    BoardPty pty;
    QElapsedTimer started;
    started.start();
    VirtualBoard board(
        Scheduler::qt(), [&started] { return std::chrono::milliseconds(started.elapsed()); });
    QObject::connect(&pty, &BoardPty::received, &board, &VirtualBoard::receive);

    MainWindow window(Scheduler::qt(), std::make_unique<serial::PosixDevice>());
    window.setPortName(pty.slavePath());
    buttonNamed(window, "activateButton")->click();
    runFor(std::chrono::milliseconds(300));

    Clock::time_point changedAt;
    QEventLoop loop;
    QObject::connect(&board, &VirtualBoard::changed, [&] {
        changedAt = Clock::now();
        loop.quit();
    });
    std::vector<double> micros;
    for (int i = 0; i < codes; ++i) {
        Button *preset = i % 2
            ? buttonNamed(window, "presetRedButton")
            : buttonNamed(window, "presetGreenButton"); // red, green: every code shows
        preset->click(); // returns once the three bytes are written
        const Clock::time_point written = Clock::now();
        loop.exec();
        micros.push_back(std::chrono::duration<double, std::micro>(changedAt - written).count());
    }
    std::sort(micros.begin(), micros.end());
    std::printf("last byte written to the board's new levels, %d codes: median %.0f us, "
                "99th percentile %.0f us, worst %.0f us (goal: under 1000 us)\n",
        codes, micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.back());
}

// User and system CPU time of a process, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // After the name: state is field 3, utime 14 and stime 15 (1-based, over the whole line).
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ::sysconf(_SC_CLK_TCK);
}

void cpuUse(const QString &program)
{
    QProcess board;
    board.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    board.start(program, QStringList());
    if (!board.waitForStarted())
        return;
    QString port;
    const QRegularExpression named(QStringLiteral("puerto (\\S+)"));
    for (int i = 0; i < 100 && port.isEmpty(); ++i) {
        board.waitForReadyRead(100);
        const QRegularExpressionMatch match
            = named.match(QString::fromLocal8Bit(board.readAllStandardError()));
        if (match.hasMatch())
            port = match.captured(1);
    }
    if (port.isEmpty()) {
        std::printf("latasrgb-placa named no port\n");
        return;
    }
    runFor(std::chrono::seconds(2)); // let it settle after start-up

    const auto measure = [&](const char *what) {
        const double before = cpuSeconds(board.processId());
        runFor(std::chrono::seconds(10));
        const double used = cpuSeconds(board.processId()) - before;
        std::printf(
            "latasrgb-placa CPU, %s: %.2f %% of one core over 10 s (goal idle: under 1 %%)\n", what,
            used / 10 * 100);
    };
    measure("idle");

    MainWindow window(Scheduler::qt(), std::make_unique<serial::PosixDevice>());
    window.setPortName(port);
    buttonNamed(window, "activateButton")->click();
    runFor(std::chrono::milliseconds(300));
    buttonNamed(window, "pcSequenceButton")->click(); // Secuencia PC1: a preset every 0.8 s
    measure("LatasRGB's PC sequence");
    buttonNamed(window, "pcSequenceButton")->click(); // the PC sequence ends on its next blue
    runFor(std::chrono::seconds(4));
    buttonNamed(window, "sequence1Button")
        ->click(); // the board's own Secuencia1: a frame every 16 ms
    measure("the board's Secuencia1 (for reference)");

    board.terminate();
    board.waitForFinished();
}

// Opens the port, waits for the end of its wait for the board, closes it; the milliseconds from
// the opening to that end, or -1 when it did not end within 10 s.
double heldAfterOpening(const QString &portName)
{
    ComPort port(std::make_unique<serial::PosixDevice>());
    port.setPortName(portName);
    QEventLoop loop;
    QObject::connect(&port, &ComPort::startingChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::seconds(10), &loop, &QEventLoop::quit);
    const Clock::time_point opening = Clock::now();
    port.open();
    if (port.isStarting())
        loop.exec();
    const Clock::time_point released = Clock::now();
    const bool ended = !port.isStarting();
    port.close();
    return ended ? std::chrono::duration<double, std::milli>(released - opening).count() : -1;
}

void printHeld(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("codes held after the opening, %s, %zu openings: median %.2f ms, shortest %.2f "
                "ms, longest %.2f ms\n",
        what, ms.size(), ms[ms.size() / 2], ms.front(), ms.back());
}

void holdTimes(const QString &program, int openings)
{
    // The boards announce their ports in a folder of this run's own.
    QTemporaryDir runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

    QProcess board;
    board.start(program, QStringList {QStringLiteral("--restart-on-open")});
    QString port;
    const QRegularExpression named(QStringLiteral("puerto (\\S+)"));
    for (int i = 0; i < 100 && port.isEmpty() && board.waitForStarted(); ++i) {
        board.waitForReadyRead(100);
        const QRegularExpressionMatch match
            = named.match(QString::fromLocal8Bit(board.readAllStandardError()));
        if (match.hasMatch())
            port = match.captured(1);
    }
    if (!port.isEmpty()) {
        std::vector<double> held;
        for (int i = 0; i < 5; ++i)
            held.push_back(heldAfterOpening(port));
        printHeld("latasrgb-placa --restart-on-open (its boot: 1440 ms)", held);
    } else {
        std::printf("latasrgb-placa named no port\n");
    }
    board.terminate();
    board.waitForFinished();

    BoardPty pty;
    QElapsedTimer started;
    started.start();
    VirtualBoard answering(
        Scheduler::qt(), [&started] { return std::chrono::milliseconds(started.elapsed()); });
    QObject::connect(&pty, &BoardPty::received, &answering, &VirtualBoard::receive);
    QObject::connect(&answering, &VirtualBoard::written, &pty, &BoardPty::write);
    // Announced as restarting, so that the port waits, but running on: it answers the probe.
    const serial::PortAnnouncement announcement(
        serial::announceFolder(), pty.slavePath().toStdString(), true);
    std::vector<double> held;
    for (int i = 0; i < openings; ++i)
        held.push_back(heldAfterOpening(QString::fromStdString(announcement.name())));
    printHeld("a board that did not restart and answers the probe", held);

    if (savedRuntime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LATASRGB_PLACA [CODES]\n", argv[0]);
        return 2;
    }
    latency(argc > 2 ? std::max(100, std::atoi(argv[2])) : 1000);
    cpuUse(QString::fromLocal8Bit(argv[1]));
    holdTimes(QString::fromLocal8Bit(argv[1]), 100);
    return 0;
}
