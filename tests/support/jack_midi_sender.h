#pragma once

#include <QString>

#include <jack/ringbuffer.h>
#include <jack/types.h>

#include <atomic>
#include <cstdint>
#include <vector>

// A program that plays MIDI, for tests and benchmarks: a JACK client with one output port.
// send() is called from one thread; the process callback writes what was sent into the port at
// the start of its next cycle, in order. (RtMidi's own JACK output frees its ring buffer before
// it stops its client, and so can crash in its last cycle: this one stops the client first.)
class JackMidiSender
{
public:
    // Opens the client "Emisor" on the server that JACK_DEFAULT_SERVER names, with the output
    // port of that name.
    explicit JackMidiSender(const QString &portName = QStringLiteral("Notas"));
    ~JackMidiSender();

    JackMidiSender(const JackMidiSender &) = delete;
    JackMidiSender &operator=(const JackMidiSender &) = delete;

    bool isOpen() const { return m_port != nullptr; }
    // Connects the port to the first MIDI input port whose full name contains the text.
    bool connectTo(const QString &text);
    // Returns false when the message finds no room in the queue to the next cycle.
    bool send(const std::vector<unsigned char> &message);

    // Cycles run so far. In the server's synchronous mode, once two more cycles have run after
    // a send() returned, every client has received what it sent.
    std::uint64_t cycles() const { return m_cycles.load(); }
    // Messages the port's buffer had no room for in their cycle.
    int unsent() const { return m_unsent.load(); }

private:
    static int process(jack_nframes_t frames, void *self);

    jack_client_t *m_client = nullptr;
    jack_port_t *m_port = nullptr;
    jack_ringbuffer_t *m_queue = nullptr;
    std::atomic<std::uint64_t> m_cycles {0};
    std::atomic<int> m_unsent {0};
};
