// The window on a stalled line, on Qt's own timers: the board sends XOFF while "Secuencia PC1"
// runs and a user presses a preset every 50 ms; the line's failure box is closed by a "user" 300
// ms after it opens. Prints the event loop's longest gap and the longest press while the line
// stays stalled for 3 s, and how long the codes that waited take to reach the board once it sends
// XON. Budget: the window answers input within 50 ms while a line is stalled.
#include "bench_pty.h"
#include "bench_window.h"
#include "com_port.h"
#include "main_window.h"
#include "serial_device_posix.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point begun)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
}

void runFor(int ms)
{
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    BenchPty board;
    if (!board.isOpen())
        return 1;
    QByteArray received;
    const auto take = [&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(board.master(), buffer, sizeof buffer)) > 0;)
            received.append(buffer, n);
    };

    MainWindow window(Scheduler::qt(), std::make_unique<serial::PosixDevice>());
    window.setPortName(board.path());
    auto *port = window.findChild<ComPort *>();
    buttonNamed(window, "activateButton")->click();
    runFor(300);
    port->setFlowControl(withFlowControl(port->flowControl(), SoftwareFlow));
    buttonNamed(window, "pcSequenceButton")->click();
    take();

    // The board stops the line.
    if (::write(board.master(), "\x13", 1) != 1)
        return 1;

    double longestGap = 0;
    double longestAnswer = 0;
    int boxes = 0;
    // A press is answered when its click returns, or when the box of its failure is shown.
    bool pressing = false;
    auto pressBegan = Clock::now();
    auto lastBeat = Clock::now();
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, msSince(lastBeat));
        lastBeat = Clock::now();
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            if (box->property("seen").isNull()) {
                box->setProperty("seen", true);
                ++boxes;
                if (pressing)
                    longestAnswer = std::max(longestAnswer, msSince(pressBegan));
                pressing = false;
                QTimer::singleShot(300, box, &QMessageBox::accept);
            }
        }
    });
    Button *preset = buttonNamed(window, "presetWhiteButton");
    QTimer presses;
    QObject::connect(&presses, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget())
            return;
        pressing = true;
        pressBegan = Clock::now();
        preset->click();
        if (pressing)
            longestAnswer = std::max(longestAnswer, msSince(pressBegan));
        pressing = false;
    });
    heartbeat.start(1);
    presses.start(50);
    lastBeat = Clock::now();
    runFor(3000);
    presses.stop();
    const qint64 waiting = port->bytesWaiting();
    take();
    const qsizetype before = received.size();

    // The board frees the line: the codes that waited go.
    const auto freed = Clock::now();
    if (::write(board.master(), "\x11", 1) != 1)
        return 1;
    double firstByte = -1;
    while ((port->bytesWaiting() > 0 || received.size() == before) && msSince(freed) < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        take();
        if (firstByte < 0 && received.size() > before)
            firstByte = msSince(freed);
    }
    const double drained = msSince(freed);
    heartbeat.stop();

    std::printf("stalled line for 3 s with a preset pressed every 50 ms: longest event-loop gap "
                "%.1f ms, longest answer to a press %.2f ms, %d error box(es) (budget 50 ms)\n",
        longestGap, longestAnswer, boxes);
    std::printf("after XON: the first of the %lld bytes that waited on the board after %.2f ms, "
                "all %lld on it after %.2f ms\n",
        static_cast<long long>(waiting), firstByte,
        static_cast<long long>(received.size() - before), drained);
    return 0;
}
