#pragma once

#include <QString>
#include <QStringList>

#include <jack/types.h>

#include <cstddef>
#include <memory>

// MIDI input from a JACK server, on libjack itself. RtMidi's JACK input unregisters its port
// while its client still runs, and libjack's notification thread may then be walking the client's
// list of ports (to recompute latencies after a connection changed), which crashes it. This one
// stops its client first and leaves the port to the client's close.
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
