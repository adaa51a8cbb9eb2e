// The colour's handlers: the channel steps and the presets.
#include "main_window.h"

#include "ui_main_window.h"

#include "levels.h"
#include "number_conversion.h"
#include "panel.h"
#include "presets.h"

#include <array>

// A channel step: which channel (0 red, 1 green, 2 blue), up or down, and its command.
struct MainWindow::Step
{
    int channel;
    bool up;
    Command command;
};

namespace {

constexpr int kStepSize = 5;
constexpr std::int32_t kHighestBeforeUp = 245;
constexpr std::int32_t kLowestBeforeDown = 5;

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

// Paints the mix panel and names it after its colour, so that a screen reader says what it shows.
void paintMix(Panel &mixPanel, const QColor &colour)
{
    mixPanel.setColor(colour);
    mixPanel.setAccessibleName(colourName(colour));
}

} // namespace

// Reads all three levels first: a rejected text ends the step before anything is written,
// sent or painted. A failed send leaves the new texts written and the panel as it was.
void MainWindow::step(const Step &step)
{
    std::array<std::int32_t, 3> level = {
        NumberConversion::readLevel(m_ui->redLevelEdit->text()),
        NumberConversion::readLevel(m_ui->greenLevelEdit->text()),
        NumberConversion::readLevel(m_ui->blueLevelEdit->text()),
    };
    std::int32_t &channel = level[step.channel];
    if (step.up ? channel <= kHighestBeforeUp : channel >= kLowestBeforeDown) {
        channel += step.up ? kStepSize : -kStepSize;
        m_ui->redLevelEdit->setText(levelText(level[0]));
        m_ui->greenLevelEdit->setText(levelText(level[1]));
        m_ui->blueLevelEdit->setText(levelText(level[2]));
        send(step.command);
    }
    paintMix(*m_ui->mixPanel, toQColor(levelColor(level[0], level[1], level[2])));
}

void MainWindow::stepRedUp()
{
    step({0, true, Command::RedUp});
}

void MainWindow::stepRedDown()
{
    step({0, false, Command::RedDown});
}

void MainWindow::stepGreenUp()
{
    step({1, true, Command::GreenUp});
}

void MainWindow::stepGreenDown()
{
    step({1, false, Command::GreenDown});
}

void MainWindow::stepBlueUp()
{
    step({2, true, Command::BlueUp});
}

void MainWindow::stepBlueDown()
{
    step({2, false, Command::BlueDown});
}

// Paints the panel and writes the three texts before the send, so a failed send leaves the
// preset's colour and levels shown.
void MainWindow::applyPreset(const Preset &preset)
{
    paintMix(*m_ui->mixPanel, toQColor(levelColor(preset.red, preset.green, preset.blue)));
    m_ui->redLevelEdit->setText(levelText(preset.red));
    m_ui->greenLevelEdit->setText(levelText(preset.green));
    m_ui->blueLevelEdit->setText(levelText(preset.blue));
    send(preset.command);
}
