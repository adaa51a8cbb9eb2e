#pragma once

#include "channels.h"
#include "com_port.h"
#include "dmx_fixtures.h"
#include "ola_daemon.h"
#include "ola_sender.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

// The DMX wiring of a benchmark as the program has it: channel 1 (its port already named)
// activated, then the universe registered with the benchmark's olad and the console connected.
// Null when either does not happen in time.
inline std::unique_ptr<DmxFixtures> activatedAndPatched(
    Channels &channels, unsigned universe, const OlaDaemon &daemon, OlaSender &console)
{
    channels.press(Control::Activate);
    QElapsedTimer waited;
    waited.start();
    while (!channels.can(1).isUnlocked() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    RemoteSettings settings;
    settings.dmxUniverse = universe;
    settings.oladPort = daemon.port();
    auto dmx = std::make_unique<DmxFixtures>(settings, channels);
    while (!dmx->input().isRegistered() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!channels.can(1).isUnlocked() || !dmx->input().isRegistered() || !console.connect())
        return nullptr;
    return dmx;
}
