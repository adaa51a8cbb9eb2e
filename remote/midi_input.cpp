#include "midi_input.h"

#include "midi_message.h"
#include "remote_error.h"

#include <rtmidi/RtMidi.h>
#ifdef LATAS_HAVE_JACK
#include "jack_midi_input.h"

#include <QSocketNotifier>
#endif
#ifdef LATAS_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <QMetaObject>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

#ifdef LATAS_HAVE_JACK
constexpr bool kHaveJack = true;
#else
constexpr bool kHaveJack = false;
#endif

RtMidi::Api apiOf(MidiSystem system)
{
    switch (system) {
    case MidiSystem::Alsa:
        return RtMidi::LINUX_ALSA;
    case MidiSystem::Jack:
        return RtMidi::UNIX_JACK;
    case MidiSystem::WindowsMm:
        return RtMidi::WINDOWS_MM;
    }
    return RtMidi::UNSPECIFIED;
}

QString nameOf(MidiSystem system)
{
    switch (system) {
    case MidiSystem::Alsa:
        return QStringLiteral("ALSA");
    case MidiSystem::Jack:
        return QStringLiteral("JACK");
    case MidiSystem::WindowsMm:
        return QStringLiteral("WinMM");
    }
    return {};
}

// The names of the ports seen, for a message that has to say none fits.
QString listed(const QStringList &names)
{
    constexpr qsizetype kShown = 8;
    QStringList quoted;
    for (const QString &name : names.mid(0, kShown))
        quoted.append(u'"' + name + u'"');
    if (names.size() > kShown)
        quoted.append(QStringLiteral("..."));
    return quoted.isEmpty() ? QStringLiteral("none") : quoted.join(QStringLiteral(", "));
}

#ifdef LATAS_HAVE_ALSA
void quietAlsa(const char *, int, const char *, int, const char *, ...) { }

// ALSA's library writes its errors on standard error ("open /dev/snd/seq failed") unless told
// otherwise: while a port opens, what the opening reports says enough.
struct QuietAlsa
{
    QuietAlsa() { snd_lib_error_set_handler(&quietAlsa); }
    ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
    QuietAlsa(const QuietAlsa &) = delete;
    QuietAlsa &operator=(const QuietAlsa &) = delete;
};

// Why ALSA's sequencer cannot be opened (no /dev/snd/seq), or an empty text. Asked before
// RtMidi is, whose constructor would write its failure on standard error before it throws it
// (its error callback can only be set once it is made).
QString alsaSequencerProblem()
{
    snd_seq_t *sequencer = nullptr;
    const int error = snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (error < 0) {
        return QStringLiteral("no sequencer (%1)").arg(QString::fromLocal8Bit(snd_strerror(error)));
    }
    snd_seq_close(sequencer);
    return {};
}
#endif

} // namespace

struct MidiInput::Connection
{
    std::unique_ptr<RtMidiIn> rtMidi;
#ifdef LATAS_HAVE_JACK
    std::unique_ptr<JackMidiInput> jack;
    // Destroyed before the client, whose eventfd it watches.
    std::unique_ptr<QSocketNotifier> jackWake;
#endif
};

struct MidiCallbacks
{
    // On RtMidi's thread.
    static void onRtMidiMessage(double, std::vector<unsigned char> *message, void *input)
    {
        post(message->data(), message->size(), input);
    }

    // On JACK's real-time thread: only what presses is queued (midiPress() neither allocates
    // nor locks).
    static bool pressesOnJack(const unsigned char *message, std::size_t size, void *input)
    {
        return midiPress(message, size, static_cast<MidiInput *>(input)->m_channel).has_value();
    }

    // On RtMidi's thread, or on the input's own with the messages JACK's thread queued.
    static void post(const unsigned char *message, std::size_t size, void *data)
    {
        auto *input = static_cast<MidiInput *>(data);
        const std::optional<RemotePress> press = midiPress(message, size, input->m_channel);
        if (!press)
            return;
        if (input->m_waiting.fetch_add(1) >= MidiInput::kMaxWaitingPresses) {
            input->m_waiting.fetch_sub(1);
            input->countDropped();
            return;
        }
        QMetaObject::invokeMethod(
            input,
            [input, press = *press] {
                input->m_waiting.fetch_sub(1);
                emit input->pressed(press.control, press.channel);
            },
            Qt::QueuedConnection);
    }

    // On the thread that called RtMidi while opening, on RtMidi's afterwards.
    static void onError(RtMidiError::Type type, const std::string &text, void *data)
    {
        if (type == RtMidiError::DEBUG_WARNING)
            return;
        auto *input = static_cast<MidiInput *>(data);
        const QString message = QString::fromStdString(text);
        const std::lock_guard lock(input->m_errorMutex);
        if (input->m_opening) {
            if (input->m_openingError.isEmpty())
                input->m_openingError = message;
            return;
        }
        QMetaObject::invokeMethod(
            input,
            [input, message] { input->m_log.write(message, QStringLiteral("MIDI: ") + message); },
            Qt::QueuedConnection);
    }
};

std::vector<MidiSystem> compiledMidiSystems()
{
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    std::vector<MidiSystem> systems;
    for (const MidiSystem system : {MidiSystem::Alsa, MidiSystem::Jack, MidiSystem::WindowsMm}) {
        // JACK is reached through libjack, not RtMidi.
        const bool built = system == MidiSystem::Jack
            ? kHaveJack
            : std::find(apis.begin(), apis.end(), apiOf(system)) != apis.end();
        if (built)
            systems.push_back(system);
    }
    return systems;
}

MidiInput::MidiInput(int channel, std::vector<MidiSystem> systems, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
    , m_systems(std::move(systems))
    , m_write(writeToStandardError)
    , m_log(m_write, QStringLiteral("MIDI: more errors; not logged"))
    , m_losses(QStringLiteral("MIDI"), m_write)
{
    m_reconnect.setInterval(kReconnectInterval);
    m_reconnect.callOnTimeout(this, &MidiInput::reconnectToJack);
}

MidiInput::~MidiInput()
{
    // Closing stops RtMidi's or JACK's thread: no callback runs after this line.
    m_connection.reset();
}

void MidiInput::setLog(OnceLog::Write write)
{
    m_write = write;
    m_log.setWrite(write);
    m_losses.setWrite(std::move(write));
}

void MidiInput::open(const QString &name)
{
    m_name = name;
    QStringList failures;
    for (const MidiSystem system : m_systems) {
        const QString failure = openOn(system, name);
        if (failure.isEmpty()) {
            const QString tried = failures.isEmpty()
                ? QString()
                : QStringLiteral(" (") + failures.join(QStringLiteral("; ")) + u')';
            m_write(QStringLiteral("MIDI: input through ") + m_description + tried);
            return;
        }
        failures.append(nameOf(system) + QStringLiteral(": ") + failure);
    }
    if (m_systems.empty())
        failures.append(QStringLiteral("this build has no MIDI system"));
    const QString why = failures.join(QStringLiteral("; "));
    if (name == QLatin1String("virtual")) {
        throw RemoteError(
            QStringLiteral("MIDI: cannot create the input port \"%1\" (%2)").arg(kPortName, why));
    }
    throw RemoteError(
        QStringLiteral("MIDI: no input port's name contains \"%1\" (%2)").arg(name, why));
}

QString MidiInput::openOn(MidiSystem system, const QString &name)
{
    if (system == MidiSystem::Jack)
        return openOnJack(name);
    return openOnRtMidi(system, name);
}

QString MidiInput::openOnRtMidi(MidiSystem system, const QString &name)
{
    const bool createPort = name == QLatin1String("virtual");
    if (createPort && system == MidiSystem::WindowsMm)
        return QStringLiteral("WinMM cannot create a port; name an existing one");
#ifdef LATAS_HAVE_ALSA
    const QuietAlsa quiet;
    if (system == MidiSystem::Alsa) {
        if (const QString problem = alsaSequencerProblem(); !problem.isEmpty())
            return problem;
    }
#endif
    setOpening(true);
    std::unique_ptr<RtMidiIn> in;
    QString failure;
    QString port;
    try {
        in = std::make_unique<RtMidiIn>(apiOf(system), kPortName);
        in->setErrorCallback(&MidiCallbacks::onError, this);
        in->setCallback(&MidiCallbacks::onRtMidiMessage, this);
        in->ignoreTypes(true, true, true);
        if (createPort) {
            in->openVirtualPort(kPortName);
            port = QString::fromLatin1(kPortName);
        } else {
            QStringList ports;
            const unsigned int count = in->getPortCount();
            for (unsigned int i = 0; i < count && port.isEmpty(); ++i) {
                ports.append(QString::fromStdString(in->getPortName(i)));
                if (ports.back().contains(name, Qt::CaseInsensitive)) {
                    in->openPort(i, kPortName);
                    port = ports.back();
                }
            }
            if (port.isEmpty())
                failure = QStringLiteral("ports ") + listed(ports);
        }
    } catch (const RtMidiError &e) {
        failure = QString::fromStdString(e.getMessage());
    }
    // What the system reported says more than an empty list of ports.
    if (const QString reported = takeOpeningError(); !reported.isEmpty())
        failure = reported;
    // (A virtual port is never "open": it is connected to by others.)
    if (failure.isEmpty() && !createPort && !in->isPortOpen())
        failure = QStringLiteral("the port did not open");
    if (!failure.isEmpty()) {
        in.reset();
        setOpening(false);
        return failure;
    }
    setOpening(false);
    m_connection = std::make_unique<Connection>();
    m_connection->rtMidi = std::move(in);
    m_description = nameOf(system) + QStringLiteral(": ") + port;
    return {};
}

QString MidiInput::openOnJack(const QString &name)
{
#ifdef LATAS_HAVE_JACK
    const QString source = name == QLatin1String("virtual") ? QString() : name;
    QString failure;
    QStringList ports;
    QString port;
    auto jack = JackMidiInput::open(QString::fromLatin1(kPortName), source,
        &MidiCallbacks::pressesOnJack, this, failure, ports, port);
    if (!jack)
        return failure.isEmpty() ? QStringLiteral("ports ") + listed(ports) : failure;
    m_connection = std::make_unique<Connection>();
    // Messages that came before it are waiting: the descriptor is readable, and it fires.
    m_connection->jackWake
        = std::make_unique<QSocketNotifier>(jack->wakeDescriptor(), QSocketNotifier::Read);
    connect(m_connection->jackWake.get(), &QSocketNotifier::activated, this,
        &MidiInput::takeJackMessages);
    m_connection->jack = std::move(jack);
    m_description = nameOf(MidiSystem::Jack) + QStringLiteral(": ") + port;
    return {};
#else
    Q_UNUSED(name);
    return QStringLiteral("this build has no JACK");
#endif
}

void MidiInput::setOpening(bool opening)
{
    const std::lock_guard lock(m_errorMutex);
    m_opening = opening;
    m_openingError.clear();
}

QString MidiInput::takeOpeningError()
{
    const std::lock_guard lock(m_errorMutex);
    return std::exchange(m_openingError, QString());
}

void MidiInput::takeJackMessages()
{
#ifdef LATAS_HAVE_JACK
    const JackMidiInput::Taken taken = m_connection->jack->take(&MidiCallbacks::post, this);
    m_losses.add(taken.lost,
        QStringLiteral("while JACK's queue of %1 was full")
            .arg(countText(JackMidiInput::kRingMessages)));
    if (taken.serverGone) {
        // Closed after this signal has returned.
        m_connection->jackWake->setEnabled(false);
        QMetaObject::invokeMethod(this, &MidiInput::onJackServerGone, Qt::QueuedConnection);
    }
#endif
}

void MidiInput::onJackServerGone()
{
    m_connection.reset();
    m_write(QStringLiteral("MIDI: the JACK server has gone; input comes back when it does"));
    m_reconnect.start();
}

void MidiInput::reconnectToJack()
{
    // The same port as at the start: created again, or the same name looked for.
    if (!openOnJack(m_name).isEmpty())
        return;
    m_reconnect.stop();
    m_write(QStringLiteral("MIDI: the JACK server is back: input through ") + m_description);
}

void MidiInput::countDropped()
{
    // One collection waits at a time, whatever the flood.
    if (m_dropped.fetch_add(1) == 0)
        QMetaObject::invokeMethod(this, &MidiInput::takeDropped, Qt::QueuedConnection);
}

void MidiInput::takeDropped()
{
    m_losses.add(m_dropped.exchange(0),
        QStringLiteral("beyond the %1 presses waiting").arg(kMaxWaitingPresses));
}
