#include "window_rig.h"

#include "serial_device_posix.h"

using namespace std::chrono_literals;

WindowRig::WindowRig(std::unique_ptr<serial::Device> device)
    : form(std::make_unique<TForm1>(clock, device ? std::move(device)
                                                  : std::make_unique<serial::PosixDevice>()))
{
    form->ComPort1->SetPort(board.path());
}

QByteArray WindowRig::activate()
{
    form->Button2->click();
    clock.advanceBy(100ms);
    return board.takeBytes();
}
