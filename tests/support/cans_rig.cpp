#include "cans_rig.h"

#include "com_port.h"
#include "serial_device_posix.h"

using namespace std::chrono_literals;

CansRig::CansRig(int boardCount)
    : channels(std::make_unique<Channels>(clock, std::make_unique<serial::PosixDevice>(),
        [] { return std::make_unique<serial::PosixDevice>(); }))
    , window(std::make_unique<MainWindow>(*channels))
    , ui(*window)
{
    for (int number = 1; number <= boardCount; ++number) {
        boards[std::size_t(number - 1)] = std::make_unique<PtyController>();
        can(number).port().setPortName(board(number).path());
    }
}

QList<QByteArray> CansRig::takeBytes()
{
    QList<QByteArray> bytes;
    for (const auto &board : boards)
        bytes.append(board ? board->takeBytes() : QByteArray());
    return bytes;
}

QList<QByteArray> CansRig::activateAll()
{
    channels->selectAll();
    channels->press(Control::Activate);
    clock.advanceBy(100ms);
    return takeBytes();
}
