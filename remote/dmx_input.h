#pragma once

#include "dmx_patch.h"
#include "once_log.h"

#include <QObject>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// DMX input through OLA (Linux): registers with the OLA daemon, olad, for one universe and
// emits, on the thread it lives in (the GUI thread), each fixture whose four values changed.
//
// OLA's client runs on a thread of its own, in OLA's own event loop (a SelectServer), as the
// library is built to run: its connect, its sends (an answer to every frame) and its reads stay
// off the GUI thread, so an olad that hangs cannot stall the window. The two threads share one
// slot, under a mutex: OLA's thread writes the newest frame into it and posts a call to take it
// only when none is waiting; the GUI thread takes it whole. However late the GUI thread comes,
// it sees only the newest frame: frames are never queued.
//
// olad not running, going away and coming back each write one line (setLog(); standard error
// unless set); while it is away the client tries again every kRetryInterval, and registers the
// universe again when olad answers. Nothing of this ever blocks the GUI thread.
class DmxInput : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultOladPort = 9010;
    static constexpr std::chrono::milliseconds kRetryInterval {1000};

    // oladPort: where olad takes clients on 127.0.0.1 (its --rpc-port).
    DmxInput(unsigned universe, const DmxAddresses &addresses, quint16 oladPort = kDefaultOladPort,
        QObject *parent = nullptr);
    // Stops OLA's thread; nothing is emitted after it.
    ~DmxInput() override;

    // Starts OLA's thread, which connects to olad and registers the universe. Never fails: an
    // olad that is not there is waited for.
    void start();

    unsigned universe() const { return m_universe; }
    bool isRegistered() const { return m_link == Link::Registered; }
    // The frames of the universe that OLA's thread has received, from any thread: tests and
    // benchmarks see by it when a frame is in, before the GUI thread takes it.
    quint64 framesReceived() const { return m_framesReceived; }

    // Where the lines about olad go; the fixtures' own lines go there too.
    void setLog(OnceLog::Write write) { m_log = std::move(write); }
    const OnceLog::Write &log() const { return m_log; }

signals:
    // A fixture's values changed (the first frame changes every fixture).
    void fixtureChanged(const DmxFixtureState &state);
    // The universe was registered with olad (true), or olad went away (false).
    void registeredChanged(bool registered);

private:
    class Client;
    enum class Link { Starting, Registered, Waiting };
    enum class Event { Registered, Unavailable, Lost, Refused };

    // From OLA's thread.
    void post(const DmxFrame &frame);
    void post(Event event, const QString &detail);
    // On the GUI thread.
    void takeFrame();
    void handle(Event event, const QString &detail);

    const unsigned m_universe;
    const DmxAddresses m_addresses;
    const quint16 m_oladPort;
    OnceLog::Write m_log;
    Link m_link = Link::Starting;
    std::array<std::optional<DmxFixtureState>, kDmxFixtureCount> m_last;

    std::mutex m_frameMutex;
    DmxFrame m_newest {};
    bool m_frameWaiting = false;
    std::atomic<quint64> m_framesReceived {0};

    std::unique_ptr<Client> m_client;
    std::thread m_thread;
};
