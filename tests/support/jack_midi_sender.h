#pragma once

#include <QString>

#include <jack/ringbuffer.h>
#include <jack/types.h>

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
    void send(const std::vector<unsigned char> &message);

private:
    static int process(jack_nframes_t frames, void *self);

    jack_client_t *m_client = nullptr;
    jack_port_t *m_port = nullptr;
    jack_ringbuffer_t *m_queue = nullptr;
};
