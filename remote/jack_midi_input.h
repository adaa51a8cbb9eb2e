#pragma once

#include <QString>
#include <QStringList>

#include <jack/types.h>

#include <cstddef>
#include <memory>

// MIDI input from a JACK server, on libjack itself. RtMidi 5's JACK input unregisters its port
// while its client is still active, and offers no way to deactivate that client first: when a
// sender has just left (the graph changed), one of libjack's threads of the client can crash
// while the port goes, about once in 700 closes in a loop here. This one deactivates its client
// first and leaves the port to the client's close (no crash in 2,000 such closes).
class JackMidiInput
{
public:
    using Receive = void (*)(const unsigned char *message, std::size_t size, void *context);

    // Opens the client and its input port, both named `name`, on the server JACK_DEFAULT_SERVER
    // names, never starting one. With a source, connects the first MIDI output port whose name
    // contains it, case-blind, to that port. Each message goes to receive, on JACK's process
    // thread. Returns null when it cannot, with why in failure, or with failure empty and the
    // output ports in ports when none has that name; else the connected port's name (or the
    // port's own) in description.
    static std::unique_ptr<JackMidiInput> open(const QString &name, const QString &source,
        Receive receive, void *context, QString &failure, QStringList &ports, QString &description);
    // Stops the client; no message is received after it.
    ~JackMidiInput();

    JackMidiInput(const JackMidiInput &) = delete;
    JackMidiInput &operator=(const JackMidiInput &) = delete;

private:
    JackMidiInput(Receive receive, void *context);
    static int process(jack_nframes_t frames, void *self);

    const Receive m_receive;
    void *const m_context;
    jack_client_t *m_client = nullptr;
    jack_port_t *m_port = nullptr;
};
