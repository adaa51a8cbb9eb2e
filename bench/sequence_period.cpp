// Measures the PC sequence's real step period: the window on Qt's timers, a pseudo-terminal as
// the board, "Secuencia PC1" pressed once; the time between codes arriving on the line.
#include "Unit1.h"
#include "serial_device_posix.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#include <vector>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int steps = argc > 1 ? std::max(20, std::atoi(argv[1])) : 20;

    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return 1;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    TForm1 form(Scheduler::qt(), std::make_unique<serial::PosixDevice>());
    form.ComPort1->SetPort(QString::fromLocal8Bit(name));

    QElapsedTimer clock;
    std::vector<double> arrivals;
    QByteArray pending;
    QSocketNotifier readable(master, QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, [&] {
        char buffer[256];
        ssize_t n;
        while ((n = ::read(master, buffer, sizeof buffer)) > 0)
            pending.append(buffer, n);
        while (pending.size() >= 3) {
            pending.remove(0, 3);
            arrivals.push_back(clock.nsecsElapsed() / 1e6);
        }
        if (static_cast<int>(arrivals.size()) > steps + 2)
            QApplication::quit();
    });

    form.Button2->click();
    QTimer::singleShot(300, [&] {
        arrivals.clear();
        clock.start();
        form.Button14->click();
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
    ::close(slave);
    ::close(master);
    return 0;
}
