#pragma once

#include "channels.h"
#include "midi_input.h"
#include "osc_receiver.h"
#include "remote_control.h"
#include "remote_settings.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

// Remote control of the cans: the OSC and MIDI inputs the settings turn on, each press acting on
// the selected channels, or on one channel, as a user's click on the control's button does
// (Channels::press(): through the guard and its error box; nothing on a can that does not accept
// the control yet). Presses run one at a time on the GUI thread, in the order they arrived. A
// press whose turn comes while a modal box is open is dropped, as the window takes no clicks then
// (also one that arrived just before a press opened the box): held back, it would fire when the
// box closes, late for the show's moment, and a sender could pile up presses without end.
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

    // The channels pressed; until they are set, or once they are gone, presses do nothing.
    void pressOn(Channels *channels) { m_channels = channels; }
    // Presses the control on the selected channels (channel 0) or on channel 1 to 4 alone.
    void press(RemoteControl control, int channel = 0);

    // The inputs, or null when off.
    OscReceiver *osc() const { return m_osc.get(); }
    MidiInput *midi() const { return m_midi.get(); }

private:
    QPointer<Channels> m_channels;
    std::unique_ptr<OscReceiver> m_osc;
    std::unique_ptr<MidiInput> m_midi;
    // The box under which a press was last dropped: one line on standard error per box.
    QPointer<QWidget> m_droppedUnder;
};
