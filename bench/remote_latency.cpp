// From a remote press sent to the code's first byte on the board: an OSC datagram on the
// loopback, and a MIDI note-on through a JACK server on the dummy driver (started here, by its
// process id, under a name of its own). A thread of the benchmark sends and waits on the
// pseudo-terminal's master; the program's loop runs on the main thread as in the program.
// Prints the median, the 99th percentile and the worst over the presses.
#include "bench_pty.h"
#include "jack_midi_sender.h"
#include "jack_server.h"
#include "main_window.h"
#include "remote_presses.h"
#include "serial_device_posix.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The window on the board, activated: the activation's tick unlocks the buttons 100 ms later.
struct Program
{
    explicit Program(const BenchPty &board)
        : window(Scheduler::qt(), std::make_unique<serial::PosixDevice>())
    {
        window.setPortName(board.path());
        window.findChild<QAbstractButton *>("activateButton")->click();
        QElapsedTimer waited;
        waited.start();
        auto *redUp = window.findChild<QAbstractButton *>("redUpButton");
        while (!redUp->isEnabled() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    MainWindow window;
};

void drain(const BenchPty &board)
{
    char buffer[4096];
    while (::read(board.master(), buffer, sizeof buffer) > 0) { }
}

// Runs the presses on a thread of their own while the loop runs here; returns each one's time
// from send() to the first byte on the board, in microseconds.
std::vector<double> measure(const BenchPty &board, int presses, const std::function<void()> &send)
{
    std::vector<double> times;
    times.reserve(std::size_t(presses));
    std::thread sender([&] {
        for (int i = 0; i < presses; ++i) {
            const auto sent = Clock::now();
            send();
            pollfd ready {board.master(), POLLIN, 0};
            if (::poll(&ready, 1, 5000) != 1) {
                std::fprintf(stderr, "press %d: nothing reached the board\n", i);
                break;
            }
            times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            // The rest of the code, then a pause: each press meets an idle program.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            drain(board);
        }
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QApplication::exec();
    sender.join();
    return times;
}

void report(const char *what, std::vector<double> times, const char *goal)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    std::printf(
        "%s over %zu presses: median %.1f us, 99th percentile %.1f us, worst %.1f us (%s)\n", what,
        times.size(), times[times.size() / 2], times[times.size() * 99 / 100], times.back(), goal);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int presses = argc > 1 ? std::max(100, std::atoi(argv[1])) : 1000;

    BenchPty board;
    if (!board.isOpen())
        return 1;

    {
        Program program(board);
        drain(board);
        RemoteSettings settings;
        settings.oscPort = 0;
        RemotePresses remote(settings);
        remote.pressOn(&program.window.channels());
        // A plain socket: the sending thread is none of Qt's.
        const int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(remote.osc()->port());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const char reset[] = "/latasrgb/reset\0,\0\0"; // 20 bytes with the last zero
        report("OSC datagram to the first byte on the board",
            measure(board, presses,
                [&] {
                    ::sendto(sender, reset, sizeof reset, 0, reinterpret_cast<sockaddr *>(&to),
                        sizeof to);
                }),
            "goal: median under 100 us, worst under 2000 us on an idle machine");
        ::close(sender);
    }

    JackServer jack;
    if (const QString failure = jack.start(); !failure.isEmpty()) {
        std::printf("MIDI: no JACK server (%s)\n", qPrintable(failure));
        return 0;
    }
    Program program(board);
    drain(board);
    RemoteSettings settings;
    settings.midiIn = QStringLiteral("virtual");
    RemotePresses remote(settings, {MidiSystem::Jack});
    remote.pressOn(&program.window.channels());
    JackMidiSender sender;
    if (!sender.connectTo(QStringLiteral("LatasRGB:LatasRGB")))
        return 1;
    const std::vector<unsigned char> resetNote {0x90, 57, 100};
    const double period = 1e6 * JackServer::kPeriodFrames / JackServer::kSampleRate;
    char goal[128];
    std::snprintf(goal, sizeof goal, "JACK period %d frames at %d Hz = %.0f us; goal: within one",
        JackServer::kPeriodFrames, JackServer::kSampleRate, period);
    report("MIDI note-on through JACK (dummy driver) to the first byte on the board",
        measure(board, presses, [&] { sender.send(resetNote); }), goal);
    return 0;
}
