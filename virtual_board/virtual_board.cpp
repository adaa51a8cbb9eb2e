#include "virtual_board.h"

#include "presets.h"

using namespace std::chrono_literals;

namespace {

// After this long in silence with the levels shown, the controller's state no longer changes
// (its slowest follower, the loudest-sound memory, settles in about 10 s): a longer idle
// stretch is caught up with its last part only.
constexpr std::chrono::milliseconds kSettledAfter = 15s;

constexpr uint16_t kMidSupply = 512;
constexpr int kFullSwing = 500; // counts either side of mid-supply at the slider's top

QByteArray greeting()
{
    return QByteArray::fromRawData(kBoardGreeting, kBoardGreetingLength);
}

} // namespace

VirtualBoard::VirtualBoard(Scheduler &scheduler, Clock clock, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_clock(std::move(clock))
    , m_now(m_clock())
{ }

VirtualBoard::~VirtualBoard()
{
    runFrames(false);
    if (m_bootTimer != 0)
        m_scheduler.stop(m_bootTimer);
}

void VirtualBoard::setRestartOnOpen(bool restart, std::chrono::milliseconds bootTime)
{
    m_restartOnOpen = restart;
    m_bootTime = bootTime;
}

void VirtualBoard::start()
{
    emit written(greeting());
}

void VirtualBoard::portOpened()
{
    if (m_restartOnOpen)
        restart();
}

// The reset: the light goes dark at once (the outputs float and their pull-downs hold the
// MOSFETs off) and the bootloader has the line until the boot time is over. An opening during
// the boot resets the board again.
void VirtualBoard::restart()
{
    catchUp();
    const Shown before = shown();
    m_controller = LedController();
    m_booting = true;
    m_bootEnds = m_clock() + m_bootTime;
    if (m_bootTimer != 0)
        m_scheduler.stop(m_bootTimer);
    // Without a timer the boot ends with the first bytes received after it, greeting late.
    m_bootTimer = m_scheduler.start(m_bootTime, [this] { finishBoot(); });
    publish(before);
}

// The firmware starts afresh: its clock from the end of the boot, then its greeting.
void VirtualBoard::finishBoot()
{
    if (m_bootTimer != 0)
        m_scheduler.stop(m_bootTimer);
    m_bootTimer = 0;
    const Shown before = shown();
    m_booting = false;
    m_now = m_bootEnds;
    emit written(greeting());
    publish(before);
}

void VirtualBoard::receive(const QByteArray &bytes, const UartFormat &format)
{
    if (m_booting && m_clock() >= m_bootEnds)
        finishBoot(); // before its timer
    if (m_booting)
        return; // the bootloader's: lost
    catchUp();
    const Shown before = shown();

    m_lineNote = formatNote(format);
    const auto atMs = static_cast<uint16_t>(m_now.count());
    for (const char byte : receiveAtBoard(bytes, format)) {
        Command command;
        switch (m_controller.receive(static_cast<uint8_t>(byte), atMs, command)) {
        case CodeReader::Result::Code:
            m_recentCodes.push_back({m_now, command});
            if (m_recentCodes.size() > kRecentCodeCount)
                m_recentCodes.pop_front();
            emit codeReceived(m_now, command);
            break;
        case CodeReader::Result::Probe:
            emit written(greeting());
            break;
        case CodeReader::Result::Nothing:
            break;
        }
    }
    publish(before);
}

void VirtualBoard::setSoundLevel(int level)
{
    catchUp(); // the time until now had the old level
    m_soundLevel = std::clamp(level, 0, kMaxSoundLevel);
}

void VirtualBoard::hear(const std::vector<Sound> &sounds)
{
    m_sounds.insert(m_sounds.end(), sounds.begin(), sounds.end());
    while (m_sounds.size() > kSoundBacklogMs)
        m_sounds.pop_front();
}

void VirtualBoard::catchUp()
{
    const std::chrono::milliseconds now = m_clock();
    if (now <= m_now)
        return;
    if (m_booting) { // the firmware does not run yet
        m_now = now;
        return;
    }
    const Shown before = shown();
    if (before.mode == LightShow::Mode::Levels && m_soundLevel == 0 && m_sounds.empty()
        && now - m_now > kSettledAfter) {
        m_now = now - kSettledAfter;
    }
    for (; m_now < now; ++m_now) {
        const Sound sound = nextSound();
        m_controller.millisecond(sound.lowest, sound.highest);
    }
    publish(before);
}

VirtualBoard::Sound VirtualBoard::nextSound()
{
    if (m_soundLevel > 0) {
        const auto swing = static_cast<uint16_t>(m_soundLevel * kFullSwing / kMaxSoundLevel);
        return {
            static_cast<uint16_t>(kMidSupply - swing), static_cast<uint16_t>(kMidSupply + swing)};
    }
    if (!m_sounds.empty()) {
        const Sound sound = m_sounds.front();
        m_sounds.pop_front();
        return sound;
    }
    return {kMidSupply, kMidSupply}; // a quiet room
}

VirtualBoard::Shown VirtualBoard::shown() const
{
    return {m_controller.output(), m_controller.light().mode(), m_lineNote, m_booting};
}

// Tells what changed since the given state, and runs the frame timer while the light moves by
// itself.
void VirtualBoard::publish(const Shown &before)
{
    const LightShow::Mode now = m_controller.light().mode();
    runFrames(now != LightShow::Mode::Levels);
    if ((now == LightShow::Mode::AudioRhythm) != (before.mode == LightShow::Mode::AudioRhythm))
        emit listeningChanged(now == LightShow::Mode::AudioRhythm);
    if (m_controller.output() != before.output || now != before.mode || m_lineNote != before.note
        || m_booting != before.booting) {
        emit changed();
    }
}

void VirtualBoard::runFrames(bool run)
{
    if (run && m_frameTimer == 0)
        m_frameTimer = m_scheduler.start(kFramePeriod, [this] { catchUp(); });
    else if (!run && m_frameTimer != 0) {
        m_scheduler.stop(m_frameTimer);
        m_frameTimer = 0;
    }
}

QString modeName(LightShow::Mode mode)
{
    switch (mode) {
    case LightShow::Mode::Levels:
        return QStringLiteral("Niveles");
    case LightShow::Mode::ColourWheel:
        return QStringLiteral("Secuencia 1");
    case LightShow::Mode::Strobe:
        return QStringLiteral("Secuencia 2");
    case LightShow::Mode::Breathing:
        return QStringLiteral("Secuencia 3");
    case LightShow::Mode::Chase:
        return QStringLiteral("Secuencia 4");
    case LightShow::Mode::AudioRhythm:
        return QStringLiteral("Audio Ritmo");
    }
    return {};
}

QString commandName(Command command)
{
    switch (command) {
    case Command::RedUp:
        return QStringLiteral("rojo +5");
    case Command::RedDown:
        return QStringLiteral("rojo -5");
    case Command::GreenUp:
        return QStringLiteral("verde +5");
    case Command::GreenDown:
        return QStringLiteral("verde -5");
    case Command::BlueUp:
        return QStringLiteral("azul +5");
    case Command::BlueDown:
        return QStringLiteral("azul -5");
    // A preset by the name its table gives it, in lower case as the other lines are.
    case Command::Black:
    case Command::Red:
    case Command::Green:
    case Command::Blue:
    case Command::White:
    case Command::Fuchsia:
    case Command::Yellow:
    case Command::Aqua:
        return QString::fromUtf8(findPreset(command)->name).toLower();
    case Command::Sequence1:
        return QStringLiteral("Secuencia 1");
    case Command::Sequence2:
        return QStringLiteral("Secuencia 2");
    case Command::Sequence3:
        return QStringLiteral("Secuencia 3");
    case Command::Sequence4:
        return QStringLiteral("Secuencia 4");
    case Command::AudioRhythm:
        return QStringLiteral("Audio Ritmo");
    case Command::Reset:
        return QStringLiteral("reinicio");
    }
    return {};
}
