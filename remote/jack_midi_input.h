#pragma once

#include <QString>
#include <QStringList>

#include <jack/ringbuffer.h>
#include <jack/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// MIDI input from a JACK server, on libjack itself. RtMidi 5's JACK input unregisters its port
// while its client is still active, and offers no way to deactivate that client first: when a
// sender has just left (the graph changed), one of libjack's threads of the client can crash
// while the port goes, about once in 700 closes in a loop here. This one deactivates its client
// first and leaves the port to the client's close (no crash in 2,000 such closes).
//
// JACK's process callback runs on the server's real-time thread, where nothing may allocate or
// take a lock (a Qt event does both). It copies each message that keep() accepts into a
// lock-free ring buffer (one writer, one reader) and then writes to an eventfd, which neither
// allocates nor blocks, and which the reader's event loop watches: the reader takes the messages
// on its own thread with take(). A message that finds the ring full is counted, not queued.
// The server going away wakes the reader the same way.
class JackMidiInput
{
public:
    // On JACK's process thread: whether a message goes to the reader. Must be real-time safe.
    using Keep = bool (*)(const unsigned char *message, std::size_t size, void *context);
    // On the reader's thread.
    using Receive = void (*)(const unsigned char *message, std::size_t size, void *context);

    // Messages of up to this many bytes (the channel messages) are passed; longer ones (system
    // exclusive) never are.
    static constexpr std::size_t kMaxMessageSize = 3;
    // Messages the ring holds until the reader takes them.
    static constexpr std::size_t kRingMessages = 1023;

    // Opens the client and its input port, both named `name`, on the server JACK_DEFAULT_SERVER
    // names, never starting one. With a source, connects the first MIDI output port whose name
    // contains it, case-blind, to that port. Returns null when it cannot, with why in failure,
    // or with failure empty and the output ports in ports when none has that name; else the
    // connected port's name (or the port's own) in description.
    static std::unique_ptr<JackMidiInput> open(const QString &name, const QString &source,
        Keep keep, void *context, QString &failure, QStringList &ports, QString &description);
    // Stops the client; no message is received after it.
    ~JackMidiInput();

    JackMidiInput(const JackMidiInput &) = delete;
    JackMidiInput &operator=(const JackMidiInput &) = delete;

    // Readable when messages wait, some were lost, or the server has gone: then call take().
    int wakeDescriptor() const { return m_wake; }

    struct Taken
    {
        // Messages kept and lost, since the last take(), because the ring was full.
        std::size_t lost = 0;
        // The server has gone (its thread stopped): nothing more comes through this client.
        bool serverGone = false;
    };
    // On the reader's thread: passes each waiting message to receive, in the order they came.
    Taken take(Receive receive, void *context);

private:
    JackMidiInput(Keep keep, void *context);
    static int process(jack_nframes_t frames, void *self);
    static void onShutdown(jack_status_t code, const char *reason, void *self);
    void wake() const;

    static constexpr std::size_t kSlotSize = 1 + kMaxMessageSize;

    const Keep m_keep;
    void *const m_context;
    jack_client_t *m_client = nullptr;
    jack_port_t *m_port = nullptr;
    jack_ringbuffer_t *m_ring = nullptr;
    int m_wake = -1;
    std::atomic<std::uint32_t> m_lost {0};
    std::atomic<bool> m_gone {false};
    // Neither may fall back on a lock on JACK's thread.
    static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
    static_assert(std::atomic<bool>::is_always_lock_free);
};
