// The program's own cost of one send: a click on "Resetear" through the window's handler path
// (the button's click, the guard, the handler, the port's output) until the click returns, on a
// pseudo-terminal with room; and the time from the click to the first byte readable on the
// board's side. Prints the median and the 99th percentile of each over many sends.
#include "bench_pty.h"
#include "bench_window.h"
#include "main_window.h"
#include "serial_device_posix.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void printFigures(const char *what, std::vector<double> &figures, const char *budget)
{
    std::sort(figures.begin(), figures.end());
    std::printf("%s over %zu sends: median %.1f us, 99th percentile %.1f us%s\n", what,
        figures.size(), figures[figures.size() / 2], figures[figures.size() * 99 / 100], budget);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int sends = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 20000;

    BenchPty board;
    if (!board.isOpen())
        return 1;
    const auto drain = [&board] {
        char buffer[4096];
        while (::read(board.master(), buffer, sizeof buffer) > 0) { }
    };

    MainWindow window(Scheduler::qt(), std::make_unique<serial::PosixDevice>());
    window.setPortName(board.path());
    buttonNamed(window, "activateButton")->click();
    // The activation's tick unlocks the buttons and sends black 100 ms later.
    QElapsedTimer waited;
    waited.start();
    while (!buttonNamed(window, "redUpButton")->isEnabled() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    drain();
    Button *reset = buttonNamed(window, "resetButton");

    std::vector<double> costs;
    costs.reserve(static_cast<std::size_t>(sends));
    for (int i = 0; i < sends; ++i) {
        const auto begun = Clock::now();
        reset->click();
        costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begun).count());
        if (i % 64 == 63)
            drain(); // keep the pseudo-terminal's queue from filling
    }
    printFigures("one send from the click until it returns", costs, " (budget 50 us)");

    // From the click to the first byte the board can read; the board waits in poll().
    std::vector<double> arrivals;
    const int round = std::min(sends, 2000);
    arrivals.reserve(static_cast<std::size_t>(round));
    for (int i = 0; i < round; ++i) {
        drain();
        const auto begun = Clock::now();
        reset->click();
        pollfd readable {board.master(), POLLIN, 0};
        if (::poll(&readable, 1, 1000) != 1)
            return 1;
        arrivals.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begun).count());
        QCoreApplication::processEvents();
    }
    printFigures("from the click to the first byte on the board", arrivals, "");
    return 0;
}
