// The colour's handlers: the channel steps and the eight presets.
#include "main_window.h"

#include "ui_main_window.h"

#include "levels.h"
#include "number_conversion.h"
#include "panel.h"

#include <array>
#include <utility>

// A preset colour: its three levels and its command. The panel shows their colour.
struct MainWindow::Preset
{
    std::int32_t red;
    std::int32_t green;
    std::int32_t blue;
    Command command;
};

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

// The preset colours by the names their buttons carry for a screen reader.
constexpr std::pair<QRgb, const char *> kPresetNames[] = {
    {qRgb(0, 0, 0), "Negro"},
    {qRgb(255, 0, 0), "Rojo"},
    {qRgb(0, 255, 0), "Verde"},
    {qRgb(0, 0, 255), "Azul"},
    {qRgb(255, 255, 255), "Blanco"},
    {qRgb(255, 0, 255), "Fucsia"},
    {qRgb(255, 255, 0), "Amarillo"},
    {qRgb(0, 255, 255), "Aguamarina"},
};

// A colour as a screen reader says it: the preset's name where it is one, otherwise its levels.
QString colourName(const QColor &colour)
{
    for (const auto &[rgb, name] : kPresetNames) {
        if (colour.rgb() == rgb)
            return QString::fromUtf8(name);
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

void MainWindow::presetBlack()
{
    applyPreset({0, 0, 0, Command::Black});
}

void MainWindow::presetRed()
{
    applyPreset({255, 0, 0, Command::Red});
}

void MainWindow::presetGreen()
{
    applyPreset({0, 255, 0, Command::Green});
}

void MainWindow::presetBlue()
{
    applyPreset({0, 0, 255, Command::Blue});
}

void MainWindow::presetWhite()
{
    applyPreset({255, 255, 255, Command::White});
}

void MainWindow::presetFuchsia()
{
    applyPreset({255, 0, 255, Command::Fuchsia});
}

void MainWindow::presetYellow()
{
    applyPreset({255, 255, 0, Command::Yellow});
}

void MainWindow::presetAqua()
{
    applyPreset({0, 255, 255, Command::Aqua});
}
