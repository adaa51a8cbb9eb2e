#include "jack_midi_sender.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

JackMidiSender::JackMidiSender(const QString &portName)
{
    // A communication error, as when another JACK server on the machine starts or stops at the
    // same moment, is tried again, as the program does.
    jack_status_t status {};
    for (int attempt = 1; !m_client; ++attempt) {
        m_client = jack_client_open("Emisor", JackNoStartServer, &status);
        if (!(status & JackServerError) || attempt == 3)
            break;
    }
    if (!m_client)
        return;
    m_queue = jack_ringbuffer_create(64 * 1024);
    jack_set_process_callback(m_client, &JackMidiSender::process, this);
    // Set before the client runs: the process callback uses it from its first cycle.
    m_port = jack_port_register(
        m_client, portName.toUtf8().constData(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (m_port && jack_activate(m_client) != 0)
        m_port = nullptr;
}

JackMidiSender::~JackMidiSender()
{
    if (m_client) {
        // The process callback has run for the last time once the client is deactivated.
        jack_deactivate(m_client);
        jack_client_close(m_client);
    }
    if (m_queue)
        jack_ringbuffer_free(m_queue);
}

bool JackMidiSender::connectTo(const QString &text)
{
    if (!isOpen())
        return false;
    const char **ports = jack_get_ports(m_client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    bool connected = false;
    for (const char **port = ports; port && *port && !connected; ++port) {
        if (QString::fromUtf8(*port).contains(text))
            connected = jack_connect(m_client, jack_port_name(m_port), *port) == 0;
    }
    jack_free(ports);
    return connected;
}

bool JackMidiSender::send(const std::vector<unsigned char> &message)
{
    const unsigned char size = static_cast<unsigned char>(message.size());
    if (jack_ringbuffer_write_space(m_queue) < 1u + size)
        return false;
    jack_ringbuffer_write(m_queue, reinterpret_cast<const char *>(&size), 1);
    jack_ringbuffer_write(m_queue, reinterpret_cast<const char *>(message.data()), size);
    return true;
}

int JackMidiSender::process(jack_nframes_t frames, void *self)
{
    auto *sender = static_cast<JackMidiSender *>(self);
    void *buffer = jack_port_get_buffer(sender->m_port, frames);
    jack_midi_clear_buffer(buffer);
    unsigned char size = 0;
    unsigned char message[256];
    while (jack_ringbuffer_peek(sender->m_queue, reinterpret_cast<char *>(&size), 1) == 1
        && jack_ringbuffer_read_space(sender->m_queue) >= 1u + size) {
        jack_ringbuffer_read_advance(sender->m_queue, 1);
        jack_ringbuffer_read(sender->m_queue, reinterpret_cast<char *>(message), size);
        if (jack_midi_event_write(buffer, 0, message, size) != 0)
            sender->m_unsent.fetch_add(1);
    }
    sender->m_cycles.fetch_add(1);
    return 0;
}
