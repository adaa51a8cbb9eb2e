// A console's fade of 2 s from black to white on one can at 44 frames a second: how far the
// board's levels lag the fixture's, frame by frame. Frames go through an olad of the
// benchmark's own to the DMX input, channel 1's follower and its can, as in the program; the
// can's port is a line that carries 9600 baud (tests/support/line_speed_device.h: the driver
// takes every byte, the board hears each one as the line's speed allows), on the steady clock.
// A thread of the benchmark sends the frames on time; the program's loop runs on the main
// thread. The board's levels are the firmware's own after the codes it has heard.
//
// For each frame: the fixture's level (the DMX value rounded to a board level), the board's just
// before the next frame, and how long after the frame the board first showed its level. Then
// the median and the worst of that lag, and the frames whose level the board had not reached by
// the next frame.
#include "channels.h"
#include "com_port.h"
#include "dmx_rig.h"
#include "fixture_codes.h"
#include "light_show.h"
#include "line_speed_device.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Micro = std::chrono::microseconds;

constexpr unsigned kUniverse = 1;
constexpr int kFramesPerSecond = 44;
constexpr int kFrames = 2 * kFramesPerSecond; // and one more at the end: white

Micro sinceEpoch(Clock::time_point time)
{
    return std::chrono::duration_cast<Micro>(time.time_since_epoch());
}

// The board's red, green and blue after the codes that arrived by then.
fixture::Levels boardAt(const std::vector<LineSpeedDevice::Code> &codes, Micro time)
{
    LightShow board;
    for (const LineSpeedDevice::Code &code : codes) {
        if (code.arrival > time)
            break;
        for (const CommandCode &known : kCommandCodes) {
            if (code.digits == known.digits)
                board.apply(known.command, 0);
        }
    }
    return {board.levels().red, board.levels().green, board.levels().blue};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    OlaDaemon daemon;
    if (const QString failure = daemon.start(); !failure.isEmpty()) {
        std::printf("DMX fade: no olad (%s)\n", qPrintable(failure));
        return 0;
    }

    auto *line = new LineSpeedDevice(Scheduler::qt());
    Channels channels(Scheduler::qt(), std::unique_ptr<serial::Device>(line));
    channels.can(1).port().setPortName(QStringLiteral("line"));
    OlaSender sender(daemon.port());
    const std::unique_ptr<DmxFixtures> dmx
        = activatedAndPatched(channels, kUniverse, daemon, sender);
    if (!dmx) {
        std::printf("DMX fade: not activated, or the universe was not registered\n");
        return 1;
    }

    std::vector<Micro> sentAt;
    std::vector<int> levels;
    std::thread console([&] {
        const auto period = std::chrono::microseconds(1000000 / kFramesPerSecond);
        const auto start = Clock::now() + std::chrono::milliseconds(100);
        for (int frame = 0; frame <= kFrames; ++frame) {
            std::this_thread::sleep_until(start + frame * period);
            const int value = (255 * frame + kFrames / 2) / kFrames;
            sentAt.push_back(sinceEpoch(Clock::now()));
            levels.push_back(fixture::nearestBoardLevel(value));
            sender.send(kUniverse, {quint8(value), quint8(value), quint8(value), 0});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    console.join();

    const std::vector<LineSpeedDevice::Code> &codes = line->codes();
    std::vector<double> lags;
    int behind = 0;
    std::printf("frame  sent(ms)  fixture  board before the next frame  lag(ms)\n");
    for (std::size_t frame = 0; frame < sentAt.size(); ++frame) {
        const Micro next
            = frame + 1 < sentAt.size() ? sentAt[frame + 1] : sentAt[frame] + Micro(500000);
        const fixture::Levels before = boardAt(codes, next);
        // From when on the board shows this frame's level, or a later frame's: the fade only
        // goes up.
        const auto reached = [&](Micro time) {
            const fixture::Levels board = boardAt(codes, time);
            return *std::min_element(board.begin(), board.end()) >= levels[frame];
        };
        double lag = reached(sentAt[frame]) ? 0 : -1;
        for (const LineSpeedDevice::Code &code : codes) {
            if (lag >= 0)
                break;
            if (code.arrival > sentAt[frame] && reached(code.arrival))
                lag = std::chrono::duration<double, std::milli>(code.arrival - sentAt[frame])
                          .count();
        }
        if (*std::min_element(before.begin(), before.end()) < levels[frame])
            ++behind;
        if (lag >= 0)
            lags.push_back(lag);
        std::printf("%5zu  %8.1f  %7d  %9d,%d,%d  %27.2f\n", frame,
            std::chrono::duration<double, std::milli>(sentAt[frame] - sentAt[0]).count(),
            levels[frame], before[0], before[1], before[2], lag);
    }
    std::sort(lags.begin(), lags.end());
    if (lags.empty())
        return 1;
    std::printf("DMX fade of 2 s, black to white, 44 frames/s, on a 9600-baud line, %zu codes: "
                "board behind the fixture at the next frame in %d of %zu frames; lag from a frame "
                "to its level on the board: median %.2f ms, worst %.2f ms\n",
        codes.size(), behind, sentAt.size(), lags[lags.size() / 2], lags.back());
    return 0;
}
