#pragma once

#include "led_controller.h"
#include "scheduler.h"
#include "uart_line.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>

// The LED controller on the PC: the firmware's own LedController, fed with what the board's UART
// receives of the PC's bytes and with a millisecond clock, and a microphone input. It keeps the
// controller's clock up to date only when something can change: when bytes arrive, and once a
// frame while a sequence or the audio mode runs. With the levels shown and nothing arriving it
// runs no timer at all.
class VirtualBoard : public QObject
{
    Q_OBJECT

public:
    // The time since the board started.
    using Clock = std::function<std::chrono::milliseconds()>;
    // One millisecond of the microphone: the lowest and highest 10-bit sample, as A0 reads them.
    struct Sound
    {
        uint16_t lowest;
        uint16_t highest;
    };
    struct ReceivedCode
    {
        std::chrono::milliseconds at;
        Command command;
    };

    static constexpr std::chrono::milliseconds kFramePeriod {16};
    static constexpr int kRecentCodeCount = 12;
    // The microphone's samples not heard yet are kept for this many milliseconds at most.
    static constexpr int kSoundBacklogMs = 60;
    // The slider's full scale: 0..100.
    static constexpr int kMaxSoundLevel = 100;

    VirtualBoard(Scheduler &scheduler, Clock clock, QObject *parent = nullptr);
    ~VirtualBoard() override;

    // Bytes the PC sent, in the format it had set.
    void receive(const QByteArray &bytes, const UartFormat &format);
    // The slider "Nivel de sonido", 0..100: above 0 it stands in for the microphone.
    void setSoundLevel(int level);
    int soundLevel() const { return m_soundLevel; }
    // Samples from the microphone, oldest first.
    void hear(const std::vector<Sound> &sounds);
    // Brings the controller's clock up to now.
    void catchUp();

    Rgb output() const { return m_controller.output(); }
    LightShow::Mode mode() const { return m_controller.light().mode(); }
    // Why the board cannot read the PC; empty while the formats agree.
    QString lineNote() const { return m_lineNote; }
    // The last codes received, newest last.
    const std::deque<ReceivedCode> &recentCodes() const { return m_recentCodes; }
    // Whether the audio mode runs, so the microphone is needed.
    bool listening() const { return mode() == LightShow::Mode::AudioRhythm; }

signals:
    void codeReceived(std::chrono::milliseconds at, Command command);
    // The output, the mode or the note changed.
    void changed();
    void listeningChanged(bool listening);

private:
    Sound nextSound();
    void runFrames(bool run);
    void publish(Rgb output, LightShow::Mode mode, const QString &note);

    Scheduler &m_scheduler;
    Clock m_clock;
    LedController m_controller;
    std::chrono::milliseconds m_now {0}; // the board's time, up to which the controller runs
    int m_frameTimer = 0;
    int m_soundLevel = 0;
    std::deque<Sound> m_sounds;
    std::deque<ReceivedCode> m_recentCodes;
    QString m_lineNote;
};

// Texts for the board's window and its standard output.
QString modeName(LightShow::Mode mode);
QString commandName(Command command);
