#pragma once

#include "channels.h"
#include "main_window.h"
#include "pty_controller.h"
#include "virtual_scheduler.h"
#include "window_controls.h"

#include <array>
#include <memory>

// The window over the four channels on the virtual clock, with a pseudo-terminal board for each
// of the first `boards` channels (their ports named after the slaves); the others have none.
struct CansRig
{
    explicit CansRig(int boards);

    Can &can(int number) const { return channels->can(number); }
    PtyController &board(int number) { return *boards[std::size_t(number - 1)]; }
    // The bytes each board has read since the last call, channel 1 first; empty for a channel
    // without a board.
    QList<QByteArray> takeBytes();
    // "Activar" on every channel that has a board, then the ticks 100 ms later; the bytes read.
    QList<QByteArray> activateAll();

    VirtualScheduler clock;
    std::array<std::unique_ptr<PtyController>, Channels::kCount> boards;
    std::unique_ptr<Channels> channels;
    std::unique_ptr<MainWindow> window;
    WindowControls ui;
};
