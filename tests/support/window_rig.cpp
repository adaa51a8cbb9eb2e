#include "window_rig.h"

#include "button.h"
#include "serial_device_posix.h"

using namespace std::chrono_literals;

WindowRig::WindowRig(std::unique_ptr<serial::Device> device)
    : window(std::make_unique<MainWindow>(
        clock, device ? std::move(device) : std::make_unique<serial::PosixDevice>()))
    , ui(*window)
{
    window->setPortName(board.path());
}

QByteArray WindowRig::activate()
{
    ui.activateButton->click();
    board.answerProbe(*ui.comPort);
    clock.advanceBy(100ms);
    return board.takeBytes();
}
