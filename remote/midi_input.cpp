#include "midi_input.h"

#include "midi_message.h"
#include "remote_error.h"

#include <rtmidi/RtMidi.h>
#ifdef LATAS_HAVE_JACK
#include "jack_midi_input.h"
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

} // namespace

struct MidiInput::Connection
{
    std::unique_ptr<RtMidiIn> rtMidi;
#ifdef LATAS_HAVE_JACK
    std::unique_ptr<JackMidiInput> jack;
#endif
};

struct MidiCallbacks
{
    // On RtMidi's thread.
    static void onRtMidiMessage(double, std::vector<unsigned char> *message, void *input)
    {
        onMessage(message->data(), message->size(), input);
    }

    // On RtMidi's or JACK's thread.
    static void onMessage(const unsigned char *message, std::size_t size, void *data)
    {
        auto *input = static_cast<MidiInput *>(data);
        const std::optional<RemoteControl> control = midiPress(message, size, input->m_channel);
        if (!control)
            return;
        if (input->m_waiting.fetch_add(1) >= MidiInput::kMaxWaitingPresses) {
            input->m_waiting.fetch_sub(1);
            return;
        }
        QMetaObject::invokeMethod(
            input,
            [input, control = *control] {
                input->m_waiting.fetch_sub(1);
                emit input->pressed(control);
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
    , m_log(writeToStandardError, QStringLiteral("MIDI: more errors; not logged"))
{ }

MidiInput::~MidiInput()
{
    // Closing stops RtMidi's or JACK's thread: no callback runs after this line.
    m_connection.reset();
}

void MidiInput::open(const QString &name)
{
    QStringList failures;
    for (const MidiSystem system : m_systems) {
        const QString failure = openOn(system, name);
        if (failure.isEmpty())
            return;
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
    const bool createPort = name == QLatin1String("virtual");
    if (createPort && system == MidiSystem::WindowsMm)
        return QStringLiteral("WinMM cannot create a port; name an existing one");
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
        &MidiCallbacks::onMessage, this, failure, ports, port);
    if (!jack)
        return failure.isEmpty() ? QStringLiteral("ports ") + listed(ports) : failure;
    m_connection = std::make_unique<Connection>();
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
