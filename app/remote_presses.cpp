#include "remote_presses.h"

#include "once_log.h"

#include <QAbstractButton>
#include <QApplication>

#include <array>

namespace {

// In the order of RemoteControl.
constexpr std::array<const char *, kRemoteControlCount> kButtonNames = {
    "presetBlackButton",
    "presetRedButton",
    "presetGreenButton",
    "presetBlueButton",
    "presetWhiteButton",
    "presetFuchsiaButton",
    "presetYellowButton",
    "presetAquaButton",
    "redUpButton",
    "redDownButton",
    "greenUpButton",
    "greenDownButton",
    "blueUpButton",
    "blueDownButton",
    "pcSequenceButton",
    "sequence1Button",
    "sequence2Button",
    "sequence3Button",
    "sequence4Button",
    "audioRhythmButton",
    "activateButton",
    "resetButton",
};

// In the order of Command.
constexpr std::array<RemoteControl, kCommandCount> kControlsSending = {
    RemoteControl::RedUp,
    RemoteControl::RedDown,
    RemoteControl::GreenUp,
    RemoteControl::GreenDown,
    RemoteControl::BlueUp,
    RemoteControl::BlueDown,
    RemoteControl::PresetBlack,
    RemoteControl::PresetRed,
    RemoteControl::PresetGreen,
    RemoteControl::PresetBlue,
    RemoteControl::PresetWhite,
    RemoteControl::PresetFuchsia,
    RemoteControl::PresetYellow,
    RemoteControl::PresetAqua,
    RemoteControl::Sequence1,
    RemoteControl::Sequence2,
    RemoteControl::Sequence3,
    RemoteControl::Sequence4,
    RemoteControl::AudioRhythm,
    RemoteControl::Reset,
};

// The channel whose fixture drives the window's can.
constexpr int kDmxChannel = 1;

} // namespace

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
#ifdef LATAS_HAVE_OLA
    if (settings.dmxUniverse) {
        m_dmxFollower = std::make_unique<DmxFollower>(
            kDmxChannel, [this](Command command) { return pressForDmx(command); });
        m_dmx = std::make_unique<DmxInput>(
            *settings.dmxUniverse, settings.dmxAddresses, settings.oladPort);
        connect(m_dmx.get(), &DmxInput::fixtureChanged, this,
            [this](const DmxFixtureState &state) { m_dmxFollower->follow(state); });
        m_dmx->start();
    }
#endif
}

RemotePresses::~RemotePresses() = default;

void RemotePresses::pressOn(QWidget *window)
{
    m_window = window;
    if (!window || !m_dmxFollower)
        return;
    for (int control = 0; control < kRemoteControlCount; ++control) {
        if (auto *button = window->findChild<QAbstractButton *>(buttonName(RemoteControl(control))))
            connect(button, &QAbstractButton::clicked, this, &RemotePresses::pressedOnWindow);
    }
}

RemoteControl RemotePresses::controlSending(Command command)
{
    return kControlsSending[std::size_t(command)];
}

const char *RemotePresses::buttonName(RemoteControl control)
{
    return kButtonNames[std::size_t(control)];
}

bool RemotePresses::press(RemoteControl control)
{
    if (QWidget *box = QApplication::activeModalWidget()) {
        if (m_droppedUnder != box) {
            m_droppedUnder = box;
            writeToStandardError(
                QStringLiteral("remote presses are dropped while a box is open (first: %1)")
                    .arg(QString::fromLatin1(oscAddress(control))));
        }
        return false;
    }
    if (!m_window)
        return false;
    auto *button = m_window->findChild<QAbstractButton *>(buttonName(control));
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

bool RemotePresses::pressForDmx(Command command)
{
    m_pressingForDmx = true;
    const bool pressed = press(controlSending(command));
    m_pressingForDmx = false;
    return pressed;
}

// A button was clicked by anyone but the DMX follower: the board is no longer where it thinks.
void RemotePresses::pressedOnWindow()
{
    if (!m_pressingForDmx)
        m_dmxFollower->forgetBoard();
}
