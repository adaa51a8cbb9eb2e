// From a DMX frame sent into a universe to the code's first byte on the board: frames through an
// olad of the benchmark's own (its own port, every plugin off, stopped by its process id) to the
// DMX input, channel 1's follower and the window's buttons, as in the program. A thread of the
// benchmark sends with OLA's client library and waits on the pseudo-terminal's master; the
// program's loop runs on the main thread. Each frame moves channel 1's red by one step (0, 5, 0,
// ...), so each one costs exactly one code. Prints the median, the 99th percentile and the worst.
#include "bench_pty.h"
#include "dmx_input.h"
#include "main_window.h"
#include "ola_daemon.h"
#include "ola_sender.h"
#include "remote_presses.h"
#include "serial_device_posix.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kUniverse = 1;

void drain(const BenchPty &board)
{
    char buffer[4096];
    while (::read(board.master(), buffer, sizeof buffer) > 0) { }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int frames = argc > 1 ? std::max(100, std::atoi(argv[1])) : 1000;

    BenchPty board;
    OlaDaemon daemon;
    if (!board.isOpen())
        return 1;
    if (const QString failure = daemon.start(); !failure.isEmpty()) {
        std::printf("DMX: no olad (%s)\n", qPrintable(failure));
        return 0;
    }

    // The window on the board, activated: the activation's tick unlocks the buttons 100 ms later.
    MainWindow window(Scheduler::qt(), std::make_unique<serial::PosixDevice>());
    window.setPortName(board.path());
    window.findChild<QAbstractButton *>("activateButton")->click();
    auto *redUp = window.findChild<QAbstractButton *>("redUpButton");
    QElapsedTimer waited;
    waited.start();
    while (!redUp->isEnabled() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    RemoteSettings settings;
    settings.dmxUniverse = kUniverse;
    settings.oladPort = daemon.port();
    RemotePresses remote(settings);
    remote.pressOn(&window);
    while (!remote.dmx()->isRegistered() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    OlaSender sender(daemon.port());
    if (!remote.dmx()->isRegistered() || !sender.connect()) {
        std::printf("DMX: the universe was not registered\n");
        return 1;
    }

    std::vector<double> times;
    times.reserve(std::size_t(frames));
    std::thread console([&] {
        // The first frame anchors the board with a preset: left out.
        sender.send(kUniverse, {0, 0, 0, 0});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        drain(board);
        for (int i = 0; i < frames; ++i) {
            const auto sent = Clock::now();
            sender.send(kUniverse, {quint8(i % 2 == 0 ? 5 : 0), 0, 0, 0});
            pollfd ready {board.master(), POLLIN, 0};
            if (::poll(&ready, 1, 5000) != 1) {
                std::fprintf(stderr, "frame %d: nothing reached the board\n", i);
                break;
            }
            times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            // The rest of the code, then a pause: each frame meets an idle program.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            drain(board);
        }
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QApplication::exec();
    console.join();

    if (times.empty())
        return 1;
    std::sort(times.begin(), times.end());
    const auto late
        = std::count_if(times.begin(), times.end(), [](double time) { return time > 5000; });
    std::printf("DMX frame through olad to the first byte on the board over %zu frames: median "
                "%.1f us, 99th percentile %.1f us, worst %.1f us, %zd over 5 ms (goal: within "
                "5 ms)\n",
        times.size(), times[times.size() / 2], times[times.size() * 99 / 100], times.back(), late);
    return 0;
}
