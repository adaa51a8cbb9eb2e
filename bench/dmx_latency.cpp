// From a DMX frame sent into a universe to the code's first byte on the board: frames through an
// olad of the benchmark's own (its own port, every plugin off, stopped by its process id) to the
// DMX input, channel 1's follower and its can, with the window showing it, as in the program. A
// thread of the benchmark sends with OLA's client library and watches the pseudo-terminal's
// master, and also when the program's OLA thread has the frame and when the program hands the
// code to the port; the program's loop runs on the main thread. Each frame moves channel 1's red
// by one step (0, 5, 0, ...), so each one costs exactly one code; they go at 44 a second, as a
// console sends them. Prints the median, the 99th percentile and the worst.
#include "bench_pty.h"
#include "channels.h"
#include "com_port.h"
#include "dmx_rig.h"
#include "main_window.h"
#include "serial_device_posix.h"

#include <atomic>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kUniverse = 1;

// The port's OS backend, telling when the program last handed it bytes: where the program's own
// work ends and the pseudo-terminal's begins.
class StampingDevice final : public serial::Device
{
public:
    Clock::time_point lastWrite() const { return Clock::time_point(Clock::duration(m_lastWrite)); }

    void open(const std::string &portName) override { m_device.open(portName); }
    bool isOpen() const override { return m_device.isOpen(); }
    bool isGone() const override { return m_device.isGone(); }
    void setupQueues(int in, int out) override { m_device.setupQueues(in, out); }
    void applyLineSettings(const LineSettings &settings) override
    {
        m_device.applyLineSettings(settings);
    }
    void applyTimeouts(const WriteTimeouts &timeouts) override { m_device.applyTimeouts(timeouts); }
    std::size_t writeSome(const char *data, std::size_t size) override
    {
        m_lastWrite = Clock::now().time_since_epoch().count();
        return m_device.writeSome(data, size);
    }
    serial::Readiness readiness() const override { return m_device.readiness(); }
    void purge() override { m_device.purge(); }
    bool mayRestartBoard() const override { return m_device.mayRestartBoard(); }
    void startReading() override { m_device.startReading(); }
    std::size_t readSome(char *data, std::size_t size) override
    {
        return m_device.readSome(data, size);
    }
    serial::Readiness inputReadiness() const override { return m_device.inputReadiness(); }
    void stopReading() noexcept override { m_device.stopReading(); }
    void close(std::string_view unsent = {}) noexcept override { m_device.close(unsent); }

private:
    serial::PosixDevice m_device;
    std::atomic<Clock::rep> m_lastWrite {0};
};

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

    // Channel 1 on the board, activated as "Activar" does: its tick sends black 100 ms later.
    auto *device = new StampingDevice;
    Channels channels(Scheduler::qt(), std::unique_ptr<serial::Device>(device));
    MainWindow window(channels);
    channels.can(1).port().setPortName(board.path());
    OlaSender sender(daemon.port());
    const std::unique_ptr<DmxFixtures> dmx
        = activatedAndPatched(channels, kUniverse, daemon, sender);
    if (!dmx) {
        std::printf("DMX: not activated, or the universe was not registered\n");
        return 1;
    }

    std::vector<double> times;
    std::vector<double> received;
    std::vector<double> written;
    times.reserve(std::size_t(frames));
    received.reserve(std::size_t(frames));
    std::thread console([&] {
        // The board is black after the activation; a first frame of black sends nothing.
        sender.send(kUniverse, {0, 0, 0, 0});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        drain(board);
        // At a console's rate: faster frames would find the line still busy with the code
        // before, which a code waits for.
        const auto period = std::chrono::microseconds(1000000 / 44);
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i) {
            std::this_thread::sleep_until(start + i * period);
            const quint64 before = dmx->input().framesReceived();
            const auto sent = Clock::now();
            sender.send(kUniverse, {quint8(i % 2 == 0 ? 5 : 0), 0, 0, 0});
            // When OLA's thread has the frame, and when the board has the code's first byte.
            std::optional<Clock::time_point> in;
            pollfd ready {board.master(), POLLIN, 0};
            while (::poll(&ready, 1, 0) != 1 && Clock::now() - sent < std::chrono::seconds(5)) {
                if (!in && dmx->input().framesReceived() > before)
                    in = Clock::now();
                std::this_thread::yield();
            }
            const auto arrived = Clock::now();
            if (!(ready.revents & POLLIN)) {
                std::fprintf(stderr, "frame %d: nothing reached the board\n", i);
                break;
            }
            times.push_back(std::chrono::duration<double, std::micro>(arrived - sent).count());
            written.push_back(
                std::chrono::duration<double, std::micro>(device->lastWrite() - sent).count());
            received.push_back(
                std::chrono::duration<double, std::micro>(in.value_or(arrived) - sent).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            drain(board);
        }
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QApplication::exec();
    console.join();

    if (times.empty())
        return 1;
    const auto percentiles = [](std::vector<double> &values) {
        std::sort(values.begin(), values.end());
        return std::make_pair(values[values.size() / 2], values[values.size() * 99 / 100]);
    };
    const auto [toThread, toThread99] = percentiles(received);
    const auto [toPort, toPort99] = percentiles(written);
    const auto [median, percentile99] = percentiles(times);
    const auto late
        = std::count_if(times.begin(), times.end(), [](double time) { return time > 5000; });
    std::printf("DMX frame through olad to the first byte on the board over %zu frames: median "
                "%.1f us, 99th percentile %.1f us, worst %.1f us, %zd over 5 ms (goal: within "
                "5 ms). On the way, median and 99th percentile: in OLA's thread of the program "
                "%.1f and %.1f us, handed to the port %.1f and %.1f us\n",
        times.size(), median, percentile99, times.back(), late, toThread, toThread99, toPort,
        toPort99);
    return 0;
}
