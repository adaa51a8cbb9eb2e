#pragma once

#include "main_window.h"
#include "pty_controller.h"
#include "virtual_scheduler.h"
#include "window_controls.h"

#include <memory>

// The main window on the virtual clock, with a pseudo-terminal as its board: the port is named
// after the slave, so "Activar" opens it.
struct WindowRig
{
    explicit WindowRig(std::unique_ptr<serial::Device> device = nullptr);

    // "Activar", then the tick 100 ms later; returns the bytes that reached the board. Where the
    // port waits for its board to start (a USB board), the board answers the probe at once (see
    // PtyController::answerProbe()), which is not among the bytes.
    QByteArray activate();

    VirtualScheduler clock;
    PtyController board;
    std::unique_ptr<MainWindow> window;
    WindowControls ui;
};
