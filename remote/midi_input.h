#pragma once

#include "once_log.h"
#include "remote_control.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The MIDI systems RtMidi reaches: ALSA's sequencer and JACK on Linux, WinMM on Windows.
enum class MidiSystem { Alsa, Jack, WindowsMm };

// The systems this build has, in the order they are tried: ALSA before JACK.
std::vector<MidiSystem> compiledMidiSystems();

// MIDI input: the notes and control changes of one channel (midiPress()) become presses,
// emitted on the thread the input lives in, in the order they arrived. ALSA and WinMM are reached
// through RtMidi, JACK through libjack (see JackMidiInput). Both call back on a thread of their
// own; the callback decides there and posts the press; nothing else is shared with that thread
// but a counter of posted presses, which bounds them: a flood beyond kMaxWaitingPresses is
// dropped rather than queued without end.
class MidiInput : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxWaitingPresses = 64;
    // The client's name, and the name of the port "virtual" creates.
    static constexpr const char *kPortName = "LatasRGB";

    // channel: 1 to 16. systems: those to try, in order.
    explicit MidiInput(int channel, std::vector<MidiSystem> systems = compiledMidiSystems(),
        QObject *parent = nullptr);
    // Closes the port; no press is posted after it.
    ~MidiInput() override;

    // "virtual" creates the input port "LatasRGB" that other programs connect to (not on WinMM);
    // any other name connects to the first input port whose name contains it, case-blind. The
    // systems are tried in order. Throws RemoteError when none can: no MIDI system answers, or no
    // port has that name. A failure that RtMidi reports only through its error callback is a
    // failure too.
    void open(const QString &name);
    // The port connected to, or the one created, with its system: "JACK: LatasRGB".
    QString portDescription() const { return m_description; }

    // Where the lines about errors after the opening go (standard error unless set).
    void setLog(OnceLog::Write write) { m_log.setWrite(std::move(write)); }

signals:
    void pressed(RemoteControl control);

private:
    // RtMidi's message and error callbacks.
    friend struct MidiCallbacks;

    // Opens on one system; returns why it could not, or an empty text.
    QString openOn(MidiSystem system, const QString &name);
    QString openOnJack(const QString &name);
    // While opening, RtMidi's errors are collected for the caller instead of logged.
    void setOpening(bool opening);
    QString takeOpeningError();

    // The open port: RtMidi's, or on JACK one of libjack's own.
    struct Connection;

    const int m_channel;
    const std::vector<MidiSystem> m_systems;
    std::unique_ptr<Connection> m_connection;
    QString m_description;
    std::atomic<int> m_waiting {0};
    OnceLog m_log;

    std::mutex m_errorMutex;
    bool m_opening = false;
    QString m_openingError;
};
