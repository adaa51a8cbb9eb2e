#pragma once

#include "once_log.h"
#include "remote_control.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The MIDI systems RtMidi reaches: ALSA's sequencer and JACK on Linux, WinMM on Windows.
enum class MidiSystem { Alsa, Jack, WindowsMm };

// The systems this build has, in the order they are tried: ALSA before JACK.
std::vector<MidiSystem> compiledMidiSystems();

// MIDI input: the notes and control changes of one channel and the four after it (midiPress())
// become presses, emitted on the thread the input lives in, in the order they arrived. ALSA and
// WinMM are reached through RtMidi, whose thread decides and posts each press. JACK is reached
// through libjack (see JackMidiInput), whose real-time thread only queues the messages that press
// and wakes this thread, which posts them. Either way the presses posted and not yet emitted are
// bounded: those beyond kMaxWaitingPresses are dropped rather than queued without end, and every
// press lost is counted and said (LossLog). When the JACK server goes away, a line says so and the
// input tries again every kReconnectInterval, with the same port, until the server is back.
class MidiInput : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxWaitingPresses = 64;
    static constexpr std::chrono::milliseconds kReconnectInterval {1000};
    // The client's name, and the name of the port "virtual" creates.
    static constexpr const char *kPortName = "LatasRGB";

    // channel: 1 to 16. systems: those to try, in order.
    explicit MidiInput(int channel, std::vector<MidiSystem> systems = compiledMidiSystems(),
        QObject *parent = nullptr);
    // Closes the port; no press is posted after it.
    ~MidiInput() override;

    // "virtual" creates the input port "LatasRGB" that other programs connect to (not on WinMM);
    // any other name connects to the first input port whose name contains it, case-blind. The
    // systems are tried in order; one line says which one took it, and why those before it did
    // not. Throws RemoteError when none can: no MIDI system answers, or no port has that name. A
    // failure that RtMidi reports only through its error callback is a failure too. What the
    // libraries would write on standard error while trying is kept out of it.
    void open(const QString &name);
    // The port connected to, or the one created, with its system: "JACK: LatasRGB".
    QString portDescription() const { return m_description; }
    // Whether a port is open: false from the JACK server's going until it is back.
    bool isOpen() const { return m_connection != nullptr; }

    // Where the lines go (standard error unless set): which system is used, errors after the
    // opening, presses lost, the JACK server gone and back.
    void setLog(OnceLog::Write write);

signals:
    // A press on the selected channels (channel 0) or on channel 1 to 4 alone.
    void pressed(RemoteControl control, int channel);

private:
    // RtMidi's and libjack's callbacks.
    friend struct MidiCallbacks;

    // Opens on one system; returns why it could not, or an empty text.
    QString openOn(MidiSystem system, const QString &name);
    QString openOnRtMidi(MidiSystem system, const QString &name);
    QString openOnJack(const QString &name);
    // While opening, RtMidi's errors are collected for the caller instead of logged.
    void setOpening(bool opening);
    QString takeOpeningError();

    // JACK's thread has queued messages, lost some, or the server has gone.
    void takeJackMessages();
    void onJackServerGone();
    void reconnectToJack();
    // Presses dropped beyond those waiting, counted on any thread, said on this one.
    void countDropped();
    void takeDropped();

    // The open port: RtMidi's, or on JACK one of libjack's own and its wake.
    struct Connection;

    const int m_channel;
    const std::vector<MidiSystem> m_systems;
    QString m_name;
    std::unique_ptr<Connection> m_connection;
    QString m_description;
    std::atomic<int> m_waiting {0};
    std::atomic<std::uint32_t> m_dropped {0};
    OnceLog::Write m_write;
    OnceLog m_log;
    LossLog m_losses;
    QTimer m_reconnect;

    std::mutex m_errorMutex;
    bool m_opening = false;
    QString m_openingError;
};
