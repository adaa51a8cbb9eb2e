#include "remote_presses.h"

#include "once_log.h"

#include "error_box.h"

#include <QApplication>

RemotePresses::RemotePresses(
    const RemoteSettings &settings, std::vector<MidiSystem> midiSystems, QObject *parent)
    : QObject(parent)
{
    if (settings.oscPort) {
        m_osc = std::make_unique<OscReceiver>();
        m_osc->listen(settings.oscAddress, *settings.oscPort);
        connect(m_osc.get(), &OscReceiver::pressed, this, &RemotePresses::press);
        if (!settings.oscAddress.isLoopback()) {
            writeToStandardError(QStringLiteral("warning: OSC listens on %1 port %2: anyone who "
                                                "reaches it on the network can press the buttons")
                                     .arg(settings.oscAddress.toString())
                                     .arg(m_osc->port()));
        }
    }
    if (settings.midiIn) {
        m_midi = std::make_unique<MidiInput>(settings.midiChannel, std::move(midiSystems));
        m_midi->open(*settings.midiIn);
        connect(m_midi.get(), &MidiInput::pressed, this, &RemotePresses::press);
    }
}

void RemotePresses::press(RemoteControl control, int channel)
{
    if (QWidget *box = QApplication::activeModalWidget()) {
        if (m_droppedUnder != box) {
            m_droppedUnder = box;
            writeToStandardError(
                QStringLiteral("remote presses are dropped while a box is open (first: %1)")
                    .arg(QString::fromLatin1(oscAddress(control))));
        }
        return;
    }
    if (!m_channels)
        return;
    ErrorBox::guard([this, control, channel] {
        if (channel == 0)
            m_channels->press(control);
        else
            m_channels->pressOn(channel, control);
    });
}
