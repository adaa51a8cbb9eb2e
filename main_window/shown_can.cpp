// Showing the cans: the shown can in the level boxes, "Color Resultante", the two lamps and the
// buttons it accepts; every can in its channel's picture.
#include "main_window.h"

#include "ui_main_window.h"

#include "application.h"
#include "button.h"
#include "channels.h"
#include "com_port.h"
#include "error_box.h"
#include "panel.h"
#include "picture.h"
#include "presets.h"

#include <QPointer>

#include <utility>

namespace {

QColor toQColor(BgrColor color)
{
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>(color >> 8 & 0xFFu),
        static_cast<int>(color >> 16 & 0xFFu));
}

// A colour as a screen reader says it: the preset's name where it is one (the name its button
// carries), otherwise its levels.
QString colourName(const QColor &colour)
{
    for (const Preset &preset : kPresets) {
        if (colour.rgb() == qRgb(preset.red, preset.green, preset.blue))
            return QString::fromUtf8(preset.name);
    }
    return QStringLiteral("Rojo %1, verde %2, azul %3")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue());
}

// The buttons of the controls that are no preset, by their names in the window description.
constexpr std::pair<Control, const char *> kButtonNames[] = {
    {Control::RedUp, "redUpButton"},
    {Control::RedDown, "redDownButton"},
    {Control::GreenUp, "greenUpButton"},
    {Control::GreenDown, "greenDownButton"},
    {Control::BlueUp, "blueUpButton"},
    {Control::BlueDown, "blueDownButton"},
    {Control::PcSequence, "pcSequenceButton"},
    {Control::Sequence1, "sequence1Button"},
    {Control::Sequence2, "sequence2Button"},
    {Control::Sequence3, "sequence3Button"},
    {Control::Sequence4, "sequence4Button"},
    {Control::AudioRhythm, "audioRhythmButton"},
    {Control::Activate, "activateButton"},
    {Control::Reset, "resetButton"},
};

// A control's button: a preset's is named after its row of the presets' table ("red" gives
// presetRedButton). A control without its button in the window description is a mistake that
// every test of the window shows at once.
Button &buttonOf(QWidget &window, Control control)
{
    QString name;
    if (const Preset *preset = presetOf(control)) {
        const QString oscName = QString::fromLatin1(preset->oscName);
        name = QStringLiteral("preset%1%2Button").arg(oscName.left(1).toUpper(), oscName.mid(1));
    }
    for (const auto &[named, buttonName] : kButtonNames) {
        if (named == control)
            name = QString::fromLatin1(buttonName);
    }
    auto *button = window.findChild<Button *>(name);
    if (!button)
        qFatal("The window has no button \"%s\" for control %d", qPrintable(name), int(control));
    return *button;
}

} // namespace

std::vector<std::pair<Button *, Control>> MainWindow::sendingButtons() const
{
    std::vector<std::pair<Button *, Control>> buttons;
    for (int control = 0; control < kControlCount; ++control) {
        auto *self = const_cast<MainWindow *>(this);
        buttons.emplace_back(&buttonOf(*self, Control(control)), Control(control));
    }
    return buttons;
}

Picture *MainWindow::channelPicture(int number) const
{
    Picture *const pictures[] = {
        m_ui->channelPicture1, m_ui->channelPicture2, m_ui->channelPicture3, m_ui->channelPicture4};
    return pictures[number - 1];
}

// What the window shows of a can follows it: the shown can's parts when it is the shown one, its
// picture always.
void MainWindow::watch(Can &can)
{
    const auto whenShown = [this, watched = &can](void (MainWindow::*show)()) {
        return [this, watched, show] {
            if (watched == &m_channels.shownCan())
                (this->*show)();
        };
    };
    const auto picture = [this, number = can.number()] { showChannelPicture(number); };
    connect(&can, &Can::levelsChanged, this, whenShown(&MainWindow::showLevels));
    connect(&can, &Can::mixChanged, this, whenShown(&MainWindow::showMix));
    connect(&can, &Can::mixChanged, this, picture);
    connect(&can, &Can::unlockedChanged, this, whenShown(&MainWindow::showUnlocked));
    connect(&can, &Can::connectionChanged, this, whenShown(&MainWindow::showConnection));
    connect(&can.port(), &ComPort::startingChanged, this, whenShown(&MainWindow::showConnection));
    connect(&can, &Can::connectionChanged, this, picture);
    connect(&can, &Can::pcSequenceLitChanged, this, whenShown(&MainWindow::showPcSequence));
    connect(&can, &Can::boardChanged, this, picture);
    if (can.number() == 1)
        connect(&can, &Can::portOpened, this, &MainWindow::portOpened);
    connect(&can, &Can::failedInBackground, this,
        [this, watched = &can](const QString &message, const QString &hint) {
            reportLinkFailure(*watched, message, hint);
        });
}

void MainWindow::showCan()
{
    showLevels();
    showMix();
    showUnlocked();
    showConnection();
    showPcSequence();
    showChannelPictures();
}

void MainWindow::showLevels()
{
    const Can &can = m_channels.shownCan();
    QLineEdit *const boxes[] = {m_ui->redLevelEdit, m_ui->greenLevelEdit, m_ui->blueLevelEdit};
    for (int colour = 0; colour < 3; ++colour) {
        // Only a change is written: the box the user types into keeps its cursor.
        if (boxes[colour]->text() != can.levelText(colour))
            boxes[colour]->setText(can.levelText(colour));
    }
}

// "Color Resultante" in the shown can's colour, named after it so that a screen reader says what
// it shows; a can whose lights were never set shows the panel as it started.
void MainWindow::showMix()
{
    Panel &panel = *m_ui->mixPanel;
    if (const std::optional<BgrColor> mix = m_channels.shownCan().mix()) {
        panel.setColor(toQColor(*mix));
        panel.setAccessibleName(colourName(toQColor(*mix)));
    } else {
        panel.setColor(m_unsetMixColour);
        panel.setAccessibleName(m_unsetMixName);
    }
}

void MainWindow::showUnlocked()
{
    const Can &can = m_channels.shownCan();
    for (const auto &[button, control] : sendingButtons())
        button->setEnabled(can.accepts(control));
}

// Lit while the port is open; blinking while its board starts.
void MainWindow::showConnection()
{
    const ComPort &port = m_channels.shownCan().port();
    m_ui->connectionLamp->setLit(port.isOpen());
    m_ui->connectionLamp->setBlinking(port.isStarting());
}

void MainWindow::showPcSequence()
{
    m_ui->pcSequenceLamp->setLit(m_channels.shownCan().isPcSequenceLit());
}

void MainWindow::showChannelPictures()
{
    for (int number = 1; number <= Channels::kCount; ++number)
        showChannelPicture(number);
}

// A channel's picture: grey without a board, in colour with one, with a band of the can's colour;
// the selected channels framed, the shown one marked.
void MainWindow::showChannelPicture(int number)
{
    const Can &can = m_channels.can(number);
    Picture &picture = *channelPicture(number);
    picture.setGreyscale(!can.hasBoard());
    picture.setBand(can.hasBoard() && can.mix() ? toQColor(*can.mix()) : QColor());
    picture.setFramed(m_channels.isSelected(number));
    picture.setMarked(m_channels.shown() == number);

    QStringList description;
    description << (can.hasBoard() ? QStringLiteral("Placa en %1").arg(can.port().portName())
                                   : QStringLiteral("Sin placa"));
    if (can.hasBoard() && can.mix())
        description << QStringLiteral("color: %1").arg(colourName(toQColor(*can.mix())));
    if (m_channels.shown() == number)
        description << QStringLiteral("mostrado");
    if (m_channels.isSelected(number))
        description << QStringLiteral("seleccionado");
    picture.setAccessibleDescription(description.join(QStringLiteral("; ")));
}

// A failure of a can's link found in the background (the line took nothing for a second while
// codes waited): boxed once the running tick has returned, in the run that the retrying sends
// refused on the stalled line belong to.
void MainWindow::reportLinkFailure(const Can &can, const QString &message, const QString &hint)
{
    m_channels.scheduler().afterTick([window = QPointer<MainWindow>(this), port = &can.port(),
                                         failure = ErrorBox::Failure {message, hint}] {
        if (window && !Application::terminated())
            ErrorBox::reportBackground(port, failure);
    });
}
