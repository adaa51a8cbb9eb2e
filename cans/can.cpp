#include "can.h"

#include "com_port.h"
#include "com_port_error.h"
#include "exception.h"
#include "failures.h"
#include "number_conversion.h"

#include <chrono>
#include <initializer_list>

using namespace std::chrono_literals;

namespace {

constexpr int kStepSize = 5;
constexpr std::int32_t kHighestBeforeUp = 245;
constexpr std::int32_t kLowestBeforeDown = 5;

} // namespace

Can::Can(int number, Scheduler &scheduler, std::unique_ptr<serial::Device> device, QObject *parent)
    : QObject(parent)
    , m_number(number)
    , m_port(new ComPort(std::move(device), scheduler, this))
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
        // Whatever the board was showing, a board that was closed or may have restarted is not
        // known.
        m_boardLevels.reset();
        // A port opened or closed is a new situation: a timer that fails after it has its box
        // again.
        endFailureRuns();
        emit connectionChanged(open);
        if (open)
            emit portOpened(m_port->portName());
    });
    connect(m_port, &ComPort::portNameChanged, this, &Can::boardChanged);
    connect(m_port, &ComPort::errorOccurred, this, [this](const ComPortError &error) {
        // Codes that waited on the line may or may not reach the board.
        m_boardLevels.reset();
        emit failedInBackground(failureMessage(error.message()), error.hint());
    });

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

// Typed: the texts no longer show the board's levels, and a step would start from the text.
void Can::setLevelText(int colour, const QString &text)
{
    if (m_levels[std::size_t(colour)] == text)
        return;
    m_boardLevels.reset();
    writeLevelText(colour, text);
}

void Can::writeLevelText(int colour, const QString &text)
{
    QString &level = m_levels[std::size_t(colour)];
    if (level == text)
        return;
    level = text;
    emit levelsChanged();
}

bool Can::accepts(Control control) const
{
    return m_unlocked || !controlAction(control).locked;
}

void Can::press(Control control)
{
    named([this, control] {
        const ControlAction &action = controlAction(control);
        switch (action.kind) {
        case ControlAction::PresetColour:
            return applyPreset(action.command);
        case ControlAction::Step:
            return step(action);
        case ControlAction::Code:
            return send(action.command);
        case ControlAction::PcSequence:
            return togglePcSequence();
        case ControlAction::Activate:
            return activate();
        }
    });
}

QString Can::failureMessage(const QString &message) const
{
    return m_namedInFailures ? QStringLiteral("Canal %1: %2").arg(m_number).arg(message) : message;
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
        throw Exception(failureMessage(e.message()), e.hint());
    }
}

void Can::send(Command command)
{
    try {
        m_port->write(QByteArray(commandDigits(command), kCommandCodeLength));
    } catch (...) {
        m_boardLevels.reset();
        throw;
    }
    m_boardLevels = fixture::levelsAfter(m_boardLevels, command);
    // The link works: a failure after this one is news again.
    endFailureRuns();
    emit codeSent(command);
}

// The can's own sources of failures: its timers and its port's background.
void Can::endFailureRuns()
{
    for (const QObject *source : std::initializer_list<const QObject *> {&m_unlockTimer,
             &m_blackStepTimer, &m_redStepTimer, &m_greenStepTimer, &m_blueStepTimer, m_port})
        Failures::endRun(source);
}

void Can::setLevels(std::int32_t red, std::int32_t green, std::int32_t blue)
{
    // The writing rule of levels.h; this class's levelText() reads a can's own.
    writeLevelText(0, ::levelText(red));
    writeLevelText(1, ::levelText(green));
    writeLevelText(2, ::levelText(blue));
}

// Told each time, also when the colour stays: the lights were set again.
void Can::setMix(BgrColor colour)
{
    m_mix = colour;
    emit mixChanged();
}

// Reads all three levels first: a rejected text ends the step before anything is written,
// sent or painted. A failed send leaves the new texts written and the colour as it was.
void Can::step(const ControlAction &step)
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
    setMix(levelColor(level[0], level[1], level[2]));
}

// Sets the colour and writes the three levels before the send, so a failed send leaves the
// preset's colour and levels shown.
void Can::applyPreset(const Preset &preset)
{
    setMix(levelColor(preset.red, preset.green, preset.blue));
    setLevels(preset.red, preset.green, preset.blue);
    send(preset.command);
}

void Can::applyPreset(Command preset)
{
    applyPreset(*findPreset(preset));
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
    applyPreset(Command::Black);
    m_unlockTimer.setEnabled(false);
    emit activated();
}

// "Secuencia PC1": the four step timers hand the run on every 800 ms.

void Can::togglePcSequence()
{
    m_pcSequenceLit = !m_pcSequenceLit;
    emit pcSequenceLitChanged();
    applyPreset(Command::Black);
    m_blackStepTimer.setEnabled(true);
}

void Can::onBlackStepTick()
{
    applyPreset(Command::Black);
    m_redStepTimer.setEnabled(true);
    m_blackStepTimer.setEnabled(false);
}

void Can::onRedStepTick()
{
    applyPreset(Command::Red);
    m_greenStepTimer.setEnabled(true);
    m_redStepTimer.setEnabled(false);
}

void Can::onGreenStepTick()
{
    applyPreset(Command::Green);
    m_blueStepTimer.setEnabled(true);
    m_greenStepTimer.setEnabled(false);
}

void Can::onBlueStepTick()
{
    applyPreset(Command::Blue);
    m_blackStepTimer.setEnabled(m_pcSequenceLit);
    m_blueStepTimer.setEnabled(false);
}
