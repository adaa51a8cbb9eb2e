// Measures the PC sequence's real step period: the window on Qt's timers, a pseudo-terminal as
// the board, "Secuencia PC1" pressed once; the time between codes arriving on the line.
#include "bench_pty.h"
#include "bench_window.h"
#include "main_window.h"
#include "serial_device_posix.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int steps = argc > 1 ? std::max(20, std::atoi(argv[1])) : 20;

    BenchPty board;
    if (!board.isOpen())
        return 1;

    MainWindow window(Scheduler::qt(), std::make_unique<serial::PosixDevice>());
    window.setPortName(board.path());

    QElapsedTimer clock;
    std::vector<double> arrivals;
    QByteArray pending;
    QSocketNotifier readable(board.master(), QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, [&] {
        char buffer[256];
        ssize_t n;
        while ((n = ::read(board.master(), buffer, sizeof buffer)) > 0)
            pending.append(buffer, n);
        while (pending.size() >= 3) {
            pending.remove(0, 3);
            arrivals.push_back(clock.nsecsElapsed() / 1e6);
        }
        if (static_cast<int>(arrivals.size()) > steps + 2)
            QApplication::quit();
    });

    buttonNamed(window, "activateButton")->click();
    QTimer::singleShot(300, [&] {
        arrivals.clear();
        clock.start();
        buttonNamed(window, "pcSequenceButton")->click();
    });
    QApplication::exec();

    // The first code is the press itself; every later one is a timer step.
    std::vector<double> periods;
    for (std::size_t i = 2; i < arrivals.size(); ++i)
        periods.push_back(arrivals[i] - arrivals[i - 1]);
    std::sort(periods.begin(), periods.end());
    const double median = periods[periods.size() / 2];
    const double worst = std::max(std::abs(periods.front() - 800), std::abs(periods.back() - 800));
    std::printf("sequence step period over %zu steps: median %.3f ms, shortest %.3f ms, longest "
                "%.3f ms, worst deviation from 800 ms %.3f ms\n",
        periods.size(), median, periods.front(), periods.back(), worst);
    return 0;
}
