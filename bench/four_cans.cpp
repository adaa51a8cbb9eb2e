// Four cans on four pseudo-terminal boards, on Qt's timers: how far apart the four boards get
// the code of one press on all four (the spread of their first bytes), and the PC sequence's step
// period on each of the four running together.
#include "bench_pty.h"
#include "channels.h"
#include "com_port.h"
#include "serial_device_posix.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCans = Channels::kCount;

// The median and the largest of the values.
std::pair<double, double> medianAndWorst(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int presses = argc > 1 ? std::max(100, std::atoi(argv[1])) : 1000;
    const int steps = argc > 2 ? std::max(20, std::atoi(argv[2])) : 24;

    std::array<BenchPty, kCans> boards;
    Channels channels(Scheduler::qt(), std::make_unique<serial::PosixDevice>(),
        [] { return std::make_unique<serial::PosixDevice>(); });
    for (int number = 1; number <= kCans; ++number) {
        if (!boards[number - 1].isOpen())
            return 1;
        channels.can(number).port().setPortName(boards[number - 1].path());
    }
    channels.selectAll();

    // Each whole code a board reads, with when it came.
    QElapsedTimer clock;
    clock.start();
    std::array<std::vector<double>, kCans> arrivals;
    std::array<QByteArray, kCans> pending;
    std::function<void()> onArrival = [] {};
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    for (int i = 0; i < kCans; ++i) {
        notifiers.push_back(
            std::make_unique<QSocketNotifier>(boards[i].master(), QSocketNotifier::Read));
        QObject::connect(notifiers.back().get(), &QSocketNotifier::activated, [&, i] {
            const double now = clock.nsecsElapsed() / 1e6;
            char buffer[256];
            ssize_t n;
            while ((n = ::read(boards[i].master(), buffer, sizeof buffer)) > 0)
                pending[i].append(buffer, n);
            for (; pending[i].size() >= 3; pending[i].remove(0, 3))
                arrivals[i].push_back(now);
            onArrival();
        });
    }
    const auto clear = [&] {
        for (auto &times : arrivals)
            times.clear();
    };
    const auto everyBoardHas = [&](std::size_t codes) {
        return std::all_of(arrivals.begin(), arrivals.end(),
            [codes](const std::vector<double> &times) { return times.size() >= codes; });
    };

    channels.press(Control::Activate);
    std::vector<double> spreads;
    int pressed = 0;
    // One press on the four at a time, the next once all four boards have its code.
    const auto pressOnce = [&] {
        clear();
        channels.press(pressed % 2 ? Control::PresetRed : Control::PresetBlue);
        ++pressed;
    };
    onArrival = [&] {
        if (!everyBoardHas(1) || pressed == 0)
            return;
        double first = arrivals[0][0];
        double last = first;
        for (const auto &times : arrivals) {
            first = std::min(first, times[0]);
            last = std::max(last, times[0]);
        }
        spreads.push_back((last - first) * 1000.0);
        if (pressed < presses)
            QTimer::singleShot(1, pressOnce);
        else
            QCoreApplication::quit();
    };
    QTimer::singleShot(300, [&] {
        clear();
        pressOnce();
    });
    QCoreApplication::exec();
    const auto [spreadMedian, spreadWorst] = medianAndWorst(spreads);
    std::printf("one press on four cans, the four boards' first bytes over %zu presses: spread "
                "median %.1f us, worst %.1f us (goal: within 1 ms)\n",
        spreads.size(), spreadMedian, spreadWorst);

    // The PC sequence on the four together: every step's period on every board.
    onArrival = [&] {
        if (everyBoardHas(std::size_t(steps) + 2))
            QCoreApplication::quit();
    };
    clear();
    channels.press(Control::PcSequence);
    QCoreApplication::exec();
    std::vector<double> deviations;
    for (const auto &times : arrivals) {
        // The first code is the press itself; every later one is a timer step.
        for (std::size_t i = 2; i < times.size(); ++i)
            deviations.push_back(std::abs(times[i] - times[i - 1] - 800.0));
    }
    const auto [deviationMedian, deviationWorst] = medianAndWorst(deviations);
    std::printf("PC sequence on four cans, %zu steps: deviation of a step from 800 ms median "
                "%.3f ms, worst %.3f ms (goal: within 2 ms)\n",
        deviations.size(), deviationMedian, deviationWorst);
    return 0;
}
