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
//
// It writes what the firmware writes: the greeting when it starts, and when the probe asks.
// Asked to restart on open, it plays an Uno on Linux: each time a program opens its port it
// restarts, dark, and drops what it receives for its bootloader's time; then its firmware starts
// afresh, greets, and reads codes.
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
    // From a reset to the firmware's start on an Uno: 65 ms of the chip's reset delay, then its
    // bootloader (optiboot) flashes the LED for 375 ms and waits 1 s for an upload.
    static constexpr std::chrono::milliseconds kUnoBootTime {1440};

    VirtualBoard(Scheduler &scheduler, Clock clock, QObject *parent = nullptr);
    ~VirtualBoard() override;

    // Whether the board restarts each time a program opens its port, and its bootloader's time.
    void setRestartOnOpen(bool restart, std::chrono::milliseconds bootTime = kUnoBootTime);

    // Power-on: the firmware starts at once (the bootloader waits only after a reset) and greets.
    void start();
    // A program has opened the port: with restart on open, the board restarts.
    void portOpened();
    // Whether the board is restarting: its bootloader has the line, and its light is off.
    bool booting() const { return m_booting; }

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
    // Bytes the board writes towards the PC.
    void written(const QByteArray &bytes);
    // The output, the mode, the note or the restart changed.
    void changed();
    void listeningChanged(bool listening);

private:
    // What the window shows of the board.
    struct Shown
    {
        Rgb output;
        LightShow::Mode mode;
        QString note;
        bool booting;
    };

    void restart();
    void finishBoot();
    Sound nextSound();
    void runFrames(bool run);
    Shown shown() const;
    void publish(const Shown &before);

    Scheduler &m_scheduler;
    Clock m_clock;
    LedController m_controller;
    std::chrono::milliseconds m_now {0}; // the board's time, up to which the controller runs
    int m_frameTimer = 0;
    bool m_restartOnOpen = false;
    std::chrono::milliseconds m_bootTime = kUnoBootTime;
    bool m_booting = false;
    std::chrono::milliseconds m_bootEnds {0};
    int m_bootTimer = 0; // greets when the boot is over
    int m_soundLevel = 0;
    std::deque<Sound> m_sounds;
    std::deque<ReceivedCode> m_recentCodes;
    QString m_lineNote;
};

// Texts for the board's window and its standard output.
QString modeName(LightShow::Mode mode);
QString commandName(Command command);
