#include "jack_midi_input.h"

#include <jack/jack.h>
#include <jack/midiport.h>

JackMidiInput::JackMidiInput(Receive receive, void *context)
    : m_receive(receive)
    , m_context(context)
{ }

JackMidiInput::~JackMidiInput()
{
    if (!m_client)
        return;
    // The process callback has run for the last time once the client is deactivated; the
    // port goes with the client.
    jack_deactivate(m_client);
    jack_client_close(m_client);
}

std::unique_ptr<JackMidiInput> JackMidiInput::open(const QString &name, const QString &source,
    Receive receive, void *context, QString &failure, QStringList &ports, QString &description)
{
    std::unique_ptr<JackMidiInput> input(new JackMidiInput(receive, context));
    jack_status_t status {};
    input->m_client = jack_client_open(name.toUtf8().constData(), JackNoStartServer, &status);
    if (!input->m_client) {
        failure = status & JackServerFailed
            ? QStringLiteral("JACK server not running")
            : QStringLiteral("cannot open a JACK client (status 0x%1)").arg(int(status), 0, 16);
        return nullptr;
    }
    // Set before the client runs: the process callback uses it from its first cycle.
    input->m_port = jack_port_register(
        input->m_client, name.toUtf8().constData(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!input->m_port) {
        failure = QStringLiteral("cannot create the port");
        return nullptr;
    }

    QString from;
    if (!source.isEmpty()) {
        const char **names
            = jack_get_ports(input->m_client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
        for (const char **port = names; port && *port && from.isEmpty(); ++port) {
            ports.append(QString::fromUtf8(*port));
            if (ports.back().contains(source, Qt::CaseInsensitive))
                from = ports.back();
        }
        jack_free(names);
        if (from.isEmpty())
            return nullptr;
    }

    jack_set_process_callback(input->m_client, &JackMidiInput::process, input.get());
    if (jack_activate(input->m_client) != 0) {
        failure = QStringLiteral("cannot activate the JACK client");
        return nullptr;
    }
    if (!from.isEmpty()
        && jack_connect(input->m_client, from.toUtf8().constData(), jack_port_name(input->m_port))
            != 0) {
        failure = QStringLiteral("cannot connect \"%1\"").arg(from);
        return nullptr;
    }
    description = from.isEmpty() ? name : from;
    return input;
}

int JackMidiInput::process(jack_nframes_t frames, void *self)
{
    const auto *input = static_cast<const JackMidiInput *>(self);
    void *buffer = jack_port_get_buffer(input->m_port, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) == 0)
            input->m_receive(event.buffer, event.size, input->m_context);
    }
    return 0;
}
