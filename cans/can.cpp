#include "can.h"

#include "com_port.h"
#include "error_box.h"
#include "exception.h"
#include "number_conversion.h"

#include <chrono>

using namespace std::chrono_literals;

// A preset colour: its three levels and its command.
struct Can::Preset
{
    std::int32_t red;
    std::int32_t green;
    std::int32_t blue;
    Command command;
};

// A channel step: which level (0 red, 1 green, 2 blue), up or down, and its command.
struct Can::Step
{
    int colour;
    bool up;
    Command command;
};

namespace {

constexpr int kStepSize = 5;
constexpr std::int32_t kHighestBeforeUp = 245;
constexpr std::int32_t kLowestBeforeDown = 5;

} // namespace

Can::Can(int number, Scheduler &scheduler, std::unique_ptr<serial::Device> device, QObject *parent)
    : QObject(parent)
    , m_number(number)
    , m_port(new ComPort(std::move(device), this))
    , m_levels {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}
    , m_unlockTimer(scheduler, 100ms, this)
    , m_blackStepTimer(scheduler, 800ms, this)
    , m_redStepTimer(scheduler, 800ms, this)
    , m_greenStepTimer(scheduler, 800ms, this)
    , m_blueStepTimer(scheduler, 800ms, this)
{
    setObjectName(QStringLiteral("can%1").arg(number));
    m_port->setObjectName(QStringLiteral("comPort"));
    m_unlockTimer.setObjectName(QStringLiteral("unlockTimer"));
    m_blackStepTimer.setObjectName(QStringLiteral("blackStepTimer"));
    m_redStepTimer.setObjectName(QStringLiteral("redStepTimer"));
    m_greenStepTimer.setObjectName(QStringLiteral("greenStepTimer"));
    m_blueStepTimer.setObjectName(QStringLiteral("blueStepTimer"));
    if (number != 1)
        m_port->setPortName(QString());

    connect(m_port, &ComPort::connectionChanged, this, [this](bool open) {
        // A port opened or closed is a new situation: a timer that fails after it has its box
        // again.
        endFailureRuns();
        emit connectionChanged(open);
        if (open)
            emit portOpened(m_port->portName());
    });
    connect(m_port, &ComPort::portNameChanged, this, &Can::boardChanged);

    m_unlockTimer.setOnTick([this] { named([this] { onUnlockTick(); }); });
    m_blackStepTimer.setOnTick([this] { named([this] { onBlackStepTick(); }); });
    m_redStepTimer.setOnTick([this] { named([this] { onRedStepTick(); }); });
    m_greenStepTimer.setOnTick([this] { named([this] { onGreenStepTick(); }); });
    m_blueStepTimer.setOnTick([this] { named([this] { onBlueStepTick(); }); });
}

Can::~Can() = default;

bool Can::hasBoard() const
{
    return !m_port->portName().isEmpty();
}

void Can::setLevelText(int colour, const QString &text)
{
    QString &level = m_levels[std::size_t(colour)];
    if (level == text)
        return;
    level = text;
    emit levelsChanged();
}

bool Can::accepts(CanControl control) const
{
    switch (control) {
    case CanControl::RedUp:
    case CanControl::RedDown:
    case CanControl::GreenUp:
    case CanControl::GreenDown:
    case CanControl::BlueUp:
    case CanControl::BlueDown:
    case CanControl::PresetBlack:
    case CanControl::PresetRed:
    case CanControl::PresetGreen:
    case CanControl::PresetBlue:
    case CanControl::Sequence1:
    case CanControl::PcSequence:
        return m_unlocked;
    case CanControl::PresetWhite:
    case CanControl::PresetFuchsia:
    case CanControl::PresetYellow:
    case CanControl::PresetAqua:
    case CanControl::Sequence2:
    case CanControl::Sequence3:
    case CanControl::Sequence4:
    case CanControl::AudioRhythm:
    case CanControl::Activate:
    case CanControl::Reset:
        return true;
    }
    return false;
}

void Can::press(CanControl control)
{
    named([this, control] {
        switch (control) {
        case CanControl::PresetBlack:
        case CanControl::PresetRed:
        case CanControl::PresetGreen:
        case CanControl::PresetBlue:
        case CanControl::PresetWhite:
        case CanControl::PresetFuchsia:
        case CanControl::PresetYellow:
        case CanControl::PresetAqua:
            applyPreset(control);
            return;
        case CanControl::RedUp:
            return step({0, true, Command::RedUp});
        case CanControl::RedDown:
            return step({0, false, Command::RedDown});
        case CanControl::GreenUp:
            return step({1, true, Command::GreenUp});
        case CanControl::GreenDown:
            return step({1, false, Command::GreenDown});
        case CanControl::BlueUp:
            return step({2, true, Command::BlueUp});
        case CanControl::BlueDown:
            return step({2, false, Command::BlueDown});
        case CanControl::PcSequence:
            return togglePcSequence();
        case CanControl::Sequence1:
            return send(Command::Sequence1);
        case CanControl::Sequence2:
            return send(Command::Sequence2);
        case CanControl::Sequence3:
            return send(Command::Sequence3);
        case CanControl::Sequence4:
            return send(Command::Sequence4);
        case CanControl::AudioRhythm:
            return send(Command::AudioRhythm);
        case CanControl::Activate:
            return activate();
        case CanControl::Reset:
            return send(Command::Reset);
        }
    });
}

template<class Action> void Can::named(Action &&action)
{
    if (!m_namedInFailures) {
        action();
        return;
    }
    try {
        action();
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Canal %1: %2").arg(m_number).arg(e.message()), e.hint());
    }
}

void Can::send(Command command)
{
    m_port->write(QByteArray(commandDigits(command), kCommandCodeLength));
    // The link works: a failure after this one is news again.
    endFailureRuns();
}

void Can::endFailureRuns()
{
    for (const Timer *timer :
        {&m_unlockTimer, &m_blackStepTimer, &m_redStepTimer, &m_greenStepTimer, &m_blueStepTimer})
        ErrorBox::endRun(timer);
}

void Can::setLevels(std::int32_t red, std::int32_t green, std::int32_t blue)
{
    // The writing rule of levels.h; this class's levelText() reads a can's own.
    setLevelText(0, ::levelText(red));
    setLevelText(1, ::levelText(green));
    setLevelText(2, ::levelText(blue));
}

// Told each time, also when the colour stays: the lights were set again.
void Can::setMix(const QColor &colour)
{
    m_mix = colour;
    emit mixChanged();
}

// Reads all three levels first: a rejected text ends the step before anything is written,
// sent or painted. A failed send leaves the new texts written and the colour as it was.
void Can::step(const Step &step)
{
    std::array<std::int32_t, 3> level = {
        NumberConversion::readLevel(m_levels[0]),
        NumberConversion::readLevel(m_levels[1]),
        NumberConversion::readLevel(m_levels[2]),
    };
    std::int32_t &changed = level[std::size_t(step.colour)];
    if (step.up ? changed <= kHighestBeforeUp : changed >= kLowestBeforeDown) {
        changed += step.up ? kStepSize : -kStepSize;
        setLevels(level[0], level[1], level[2]);
        send(step.command);
    }
    setMix(toQColor(levelColor(level[0], level[1], level[2])));
}

// Sets the colour and writes the three levels before the send, so a failed send leaves the
// preset's colour and levels shown.
void Can::applyPreset(const Preset &preset)
{
    setMix(toQColor(levelColor(preset.red, preset.green, preset.blue)));
    setLevels(preset.red, preset.green, preset.blue);
    send(preset.command);
}

void Can::applyPreset(CanControl preset)
{
    switch (preset) {
    case CanControl::PresetBlack:
        return applyPreset({0, 0, 0, Command::Black});
    case CanControl::PresetRed:
        return applyPreset({255, 0, 0, Command::Red});
    case CanControl::PresetGreen:
        return applyPreset({0, 255, 0, Command::Green});
    case CanControl::PresetBlue:
        return applyPreset({0, 0, 255, Command::Blue});
    case CanControl::PresetWhite:
        return applyPreset({255, 255, 255, Command::White});
    case CanControl::PresetFuchsia:
        return applyPreset({255, 0, 255, Command::Fuchsia});
    case CanControl::PresetYellow:
        return applyPreset({255, 255, 0, Command::Yellow});
    case CanControl::PresetAqua:
        return applyPreset({0, 255, 255, Command::Aqua});
    default:
        return;
    }
}

// Controller link

void Can::activate()
{
    // A new activation is a new attempt: a tick that fails after it gets a box again.
    endFailureRuns();
    m_port->setBaudRate(Baud9600);
    m_port->setParity(NoParity);
    m_port->setDataBits(Data8);
    m_port->setStopBits(OneStop);
    m_port->open();
    m_unlockTimer.setEnabled(true);
}

void Can::onUnlockTick()
{
    if (!m_unlocked) {
        m_unlocked = true;
        emit unlockedChanged();
    }
    applyPreset(CanControl::PresetBlack);
    m_unlockTimer.setEnabled(false);
}

// "Secuencia PC1": the four step timers hand the run on every 800 ms.

void Can::togglePcSequence()
{
    m_pcSequenceLit = !m_pcSequenceLit;
    emit pcSequenceLitChanged();
    applyPreset(CanControl::PresetBlack);
    m_blackStepTimer.setEnabled(true);
}

void Can::onBlackStepTick()
{
    applyPreset(CanControl::PresetBlack);
    m_redStepTimer.setEnabled(true);
    m_blackStepTimer.setEnabled(false);
}

void Can::onRedStepTick()
{
    applyPreset(CanControl::PresetRed);
    m_greenStepTimer.setEnabled(true);
    m_redStepTimer.setEnabled(false);
}

void Can::onGreenStepTick()
{
    applyPreset(CanControl::PresetGreen);
    m_blueStepTimer.setEnabled(true);
    m_greenStepTimer.setEnabled(false);
}

void Can::onBlueStepTick()
{
    applyPreset(CanControl::PresetBlue);
    m_blackStepTimer.setEnabled(m_pcSequenceLit);
    m_blueStepTimer.setEnabled(false);
}
