#include "jack_midi_input.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr int kOpenAttempts = 3;

void quiet(const char *) { }

} // namespace

JackMidiInput::JackMidiInput(Keep keep, void *context)
    : m_keep(keep)
    , m_context(context)
    // One byte more than the slots: a ring holds one byte less than its size.
    , m_ring(jack_ringbuffer_create(kRingMessages * kSlotSize + 1))
    , m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    // Kept in memory where the system allows it: a page fault would stall JACK's thread.
    if (m_ring)
        jack_ringbuffer_mlock(m_ring);
}

JackMidiInput::~JackMidiInput()
{
    if (m_client) {
        // The process callback has run for the last time once the client is deactivated; the
        // port goes with the client.
        jack_deactivate(m_client);
        jack_client_close(m_client);
    }
    if (m_ring)
        jack_ringbuffer_free(m_ring);
    if (m_wake >= 0)
        ::close(m_wake);
}

std::unique_ptr<JackMidiInput> JackMidiInput::open(const QString &name, const QString &source,
    Keep keep, void *context, QString &failure, QStringList &ports, QString &description)
{
    // libjack writes lines of its own on standard error (five for a server that is not
    // running, on every attempt to reconnect): the status below says what matters.
    jack_set_error_function(&quiet);
    jack_set_info_function(&quiet);

    std::unique_ptr<JackMidiInput> input(new JackMidiInput(keep, context));
    if (!input->m_ring || input->m_wake < 0) {
        failure = QStringLiteral("cannot make the queue for the messages");
        return nullptr;
    }
    jack_status_t status {};
    // Another JACK server starting or stopping on the same machine (they share one registry in
    // /dev/shm) can fail an opening with a communication error: that is tried again.
    for (int attempt = 1; !input->m_client; ++attempt) {
        input->m_client = jack_client_open(name.toUtf8().constData(), JackNoStartServer, &status);
        if (!(status & JackServerError) || attempt == kOpenAttempts)
            break;
    }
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
    jack_on_info_shutdown(input->m_client, &JackMidiInput::onShutdown, input.get());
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

JackMidiInput::Taken JackMidiInput::take(Receive receive, void *context)
{
    // The wake is cleared before the ring is read: a message written after this read wakes the
    // reader again.
    std::uint64_t wakes = 0;
    [[maybe_unused]] const ssize_t cleared = ::read(m_wake, &wakes, sizeof wakes);
    unsigned char slot[kSlotSize];
    while (jack_ringbuffer_read_space(m_ring) >= kSlotSize) {
        jack_ringbuffer_read(m_ring, reinterpret_cast<char *>(slot), kSlotSize);
        receive(slot + 1, slot[0], context);
    }
    return {m_lost.exchange(0), m_gone.load()};
}

int JackMidiInput::process(jack_nframes_t frames, void *self)
{
    auto *input = static_cast<JackMidiInput *>(self);
    void *buffer = jack_port_get_buffer(input->m_port, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    bool arrived = false;
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size > kMaxMessageSize
            || !input->m_keep(event.buffer, event.size, input->m_context))
            continue;
        arrived = true;
        if (jack_ringbuffer_write_space(input->m_ring) < kSlotSize) {
            input->m_lost.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        unsigned char slot[kSlotSize] = {static_cast<unsigned char>(event.size)};
        std::memcpy(slot + 1, event.buffer, event.size);
        jack_ringbuffer_write(input->m_ring, reinterpret_cast<const char *>(slot), kSlotSize);
    }
    if (arrived)
        input->wake();
    return 0;
}

void JackMidiInput::onShutdown(jack_status_t, const char *, void *self)
{
    // Runs as a signal handler would (jack.h): a flag and the eventfd's write are safe there.
    auto *input = static_cast<JackMidiInput *>(self);
    input->m_gone.store(true);
    input->wake();
}

void JackMidiInput::wake() const
{
    // Fails only when the count nears 2^64 unread wakes: the reader is woken already.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}
