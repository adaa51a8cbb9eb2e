// The virtual board's cost. First, in one process: the time from the last byte of a code written
// by LatasRGB's window to the board's new levels (the pseudo-terminal, the socket notifier, the
// board's UART model and the firmware's controller), median and worst over many codes. Then the
// real latasrgb-placa as its own process: its CPU use over 10 s idle and over 10 s of LatasRGB's
// PC sequence ("Secuencia PC1") sent to it.
#include "virtual_board.h"
#include "bench_window.h"
#include "board_pty.h"
#include "main_window.h"
#include "serial_device_posix.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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
    return 0;
}
