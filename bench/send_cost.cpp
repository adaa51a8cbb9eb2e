// The program's own cost of one send: a click on "Resetear" through the window's handler path
// (the button's click, the guard, the handler, the port's write) until the three bytes are in
// the kernel, on a pseudo-terminal. Prints the median and the 99th percentile over many sends.
#include "bench_pty.h"
#include "bench_window.h"
#include "main_window.h"
#include "serial_device_posix.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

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

    using Clock = std::chrono::steady_clock;
    std::vector<double> costs;
    costs.reserve(static_cast<std::size_t>(sends));
    for (int i = 0; i < sends; ++i) {
        const auto begun = Clock::now();
        reset->click();
        costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begun).count());
        if (i % 64 == 63)
            drain(); // keep the pseudo-terminal's queue from filling
    }
    std::sort(costs.begin(), costs.end());
    std::printf("one send from the click to the kernel over %d sends: median %.1f us, 99th "
                "percentile %.1f us (budget 50 us)\n",
        sends, costs[costs.size() / 2], costs[costs.size() * 99 / 100]);
    return 0;
}
