#pragma once

#include "dmx_follower.h"
#include "midi_input.h"
#ifdef LATAS_HAVE_OLA
#include "dmx_input.h"
#endif
#include "osc_receiver.h"
#include "remote_control.h"
#include "remote_settings.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

// Remote control of the window: the OSC and MIDI inputs the settings turn on, each press a
// user's click on the control's button (QAbstractButton::click(): through the button's guard and
// error box; nothing on a disabled button). Presses run one at a time on the GUI thread, in the
// order they arrived. A press whose turn comes while a modal box is open is dropped, as the window
// takes no clicks then (also one that arrived just before a press opened the box): held back, it
// would fire when the box closes, late for the show's moment, and a sender could pile up presses
// without end.
//
// DMX (Linux): channel 1's fixture drives the window's can by the same presses: its follower
// (DmxFollower) turns each new state into preset, step and mode presses, and forgets what it knew
// of the board whenever anything else presses a button (a click, OSC, MIDI) or a press is
// dropped. Not seen yet: the PC sequence's presets and typed levels (a step the window refuses
// for a typed level leaves the follower a step off until its next preset); the can model will
// see every code. The other channels' fixtures are read and left alone until they have cans.
class RemotePresses : public QObject
{
    Q_OBJECT

public:
    // Starts the inputs the settings turn on, and none when they turn none on. Throws
    // RemoteError with a line for the user when one cannot be started (the OSC port is in use,
    // no MIDI system answers, no MIDI port has that name). Listening elsewhere than on the
    // loopback writes a warning on standard error.
    explicit RemotePresses(const RemoteSettings &settings,
        std::vector<MidiSystem> midiSystems = compiledMidiSystems(), QObject *parent = nullptr);
    ~RemotePresses() override;

    // The window whose buttons are pressed; until it is set, or once it is gone, presses do
    // nothing.
    void pressOn(QWidget *window);
    // Clicks the control's button; false when nothing was clicked (no window, a box open, the
    // button locked).
    bool press(RemoteControl control);

    // The inputs, or null when off.
    OscReceiver *osc() const { return m_osc.get(); }
    MidiInput *midi() const { return m_midi.get(); }
    DmxFollower *dmxFollower() const { return m_dmxFollower.get(); }
#ifdef LATAS_HAVE_OLA
    DmxInput *dmx() const
    {
        return m_dmx.get();
    }
#endif

    // The button's object name in the window.
    static const char *buttonName(RemoteControl control);
    // The control whose button sends the code.
    static RemoteControl controlSending(Command command);

private:
    bool pressForDmx(Command command);
    void pressedOnWindow();

    QPointer<QWidget> m_window;
    std::unique_ptr<OscReceiver> m_osc;
    std::unique_ptr<MidiInput> m_midi;
    std::unique_ptr<DmxFollower> m_dmxFollower;
#ifdef LATAS_HAVE_OLA
    std::unique_ptr<DmxInput> m_dmx;
#endif
    bool m_pressingForDmx = false;
    // The box under which a press was last dropped: one line on standard error per box.
    QPointer<QWidget> m_droppedUnder;
};
