#pragma once

#include "command_codes.h"
#include "controls.h"
#include "fixture_codes.h"
#include "levels.h"
#include "scheduler.h"
#include "serial_device.h"
#include "timer.h"

#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class ComPort;

// One LED can on its own board: its port, its three levels, the colour its lights were last set
// to, the unlock that follows "Activar" and the PC sequence with its four step timers. Driven by
// value: press() runs a control's action as a click on its button does, steps in the same order,
// and raises the failure that ends it (ComPortError, or the reading error of a level that is not
// a number). The levels are texts, as the user may type anything into them; a step reads them
// all first. Everything here happens on the GUI thread.
//
// The can also knows what it can of its board's levels (boardLevels()): every code that goes out
// moves them as the board's firmware moves them (fixture::levelsAfter()), whoever pressed it. They
// are unknown from the start, after a board sequence, the audio rhythm or "Resetear", after a
// send that failed or a line that stalled, whenever the port opens or closes, and after a typed
// level (the next step would start from the text, not from the board) until a preset.
class Can : public QObject
{
    Q_OBJECT

public:
    // The can of the channel `number` (1 to 4). Channel 1 starts on "COM1"; the others start
    // without a board (no port name) until one is chosen.
    Can(int number, Scheduler &scheduler, std::unique_ptr<serial::Device> device,
        QObject *parent = nullptr);
    ~Can() override;

    int number() const { return m_number; }
    ComPort &port() const { return *m_port; }
    // A port has been chosen for it, so codes can go to a board.
    bool hasBoard() const;

    // The level texts: 0 red, 1 green, 2 blue.
    const QString &levelText(int colour) const { return m_levels[std::size_t(colour)]; }
    // A level as the user typed it; read by the next step.
    void setLevelText(int colour, const QString &text);
    // The colour the lights were last set to; none before the first.
    std::optional<BgrColor> mix() const { return m_mix; }
    // The board's levels as the codes sent have left them, and as the level texts show them;
    // none when they are not known (see above).
    const std::optional<fixture::Levels> &boardLevels() const { return m_boardLevels; }

    // The buttons that "Activar" unlocks have been unlocked.
    bool isUnlocked() const { return m_unlocked; }
    // "Activar" has opened the port and its tick, which unlocks and sends black, is still to come.
    bool isActivating() const { return m_unlockTimer.isEnabled(); }
    // Whether the control can be pressed on this can: the locked ones only once unlocked.
    bool accepts(Control control) const;
    // The PC sequence's lamp: lit while the sequence repeats.
    bool isPcSequenceLit() const { return m_pcSequenceLit; }

    // Runs the control's action whether or not it is accepted (a programmatic click); raises the
    // failure that ends it, its message led by "Canal N: " when failures are to name the can.
    void press(Control control);

    // Whether failures name the can: when more than one can has a board.
    void setNamedInFailures(bool named) { m_namedInFailures = named; }
    // A failure's message as the can reports it: led by "Canal N: " when failures name the can.
    QString failureMessage(const QString &message) const;

signals:
    // A level text has changed (written by a preset or a step, or typed).
    void levelsChanged();
    // The lights' colour was set (also to the colour it had).
    void mixChanged();
    void unlockedChanged();
    void pcSequenceLitChanged();
    // The port's name has changed: the can got a board or another one.
    void boardChanged();
    // The port opened (true) or closed (false).
    void connectionChanged(bool open);
    // The port opened under this name.
    void portOpened(const QString &portName);
    // A code went out to the board (handed to its port), whoever pressed it.
    void codeSent(Command command);
    // The tick after "Activar" has unlocked the buttons and sent black.
    void activated();
    // The port found a failure in the background (the line took nothing for a second): the
    // message as the can reports it, and the hint.
    void failedInBackground(const QString &message, const QString &hint);

private:
    // Runs an action; a failure's message names the can when it is to.
    template<class Action> void named(Action &&action);
    void send(Command command);
    void writeLevelText(int colour, const QString &text);
    void setLevels(std::int32_t red, std::int32_t green, std::int32_t blue);
    void setMix(BgrColor colour);
    void applyPreset(const Preset &preset);
    void applyPreset(Command preset);
    void step(const ControlAction &step);
    void endFailureRuns();

    void activate();
    void onUnlockTick();
    void togglePcSequence();
    void onBlackStepTick();
    void onRedStepTick();
    void onGreenStepTick();
    void onBlueStepTick();

    const int m_number;
    ComPort *const m_port;
    std::array<QString, 3> m_levels;
    std::optional<BgrColor> m_mix;
    std::optional<fixture::Levels> m_boardLevels;
    bool m_unlocked = false;
    bool m_pcSequenceLit = false;
    bool m_namedInFailures = false;
    Timer m_unlockTimer;
    Timer m_blackStepTimer;
    Timer m_redStepTimer;
    Timer m_greenStepTimer;
    Timer m_blueStepTimer;
};
