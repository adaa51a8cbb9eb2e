// The controller link's handlers: the port dialog, activation with its unlock tick, and reset.
#include "main_window.h"

#include "ui_main_window.h"

#include "com_port.h"
#include "error_box.h"

void MainWindow::selectPort()
{
    m_comPort->showSetupDialog();
}

void MainWindow::activate()
{
    // A new activation is a new attempt: a tick that fails after it gets a box again.
    ErrorBox::endAllRuns();
    m_comPort->setBaudRate(Baud9600);
    m_comPort->setParity(NoParity);
    m_comPort->setDataBits(Data8);
    m_comPort->setStopBits(OneStop);
    m_comPort->open();
    m_unlockTimer.setEnabled(true);
}

void MainWindow::onUnlockTick()
{
    const Ui::MainWindow &ui = *m_ui;
    for (Button *button :
        {ui.redUpButton, ui.redDownButton, ui.greenUpButton, ui.greenDownButton, ui.blueUpButton,
            ui.blueDownButton, ui.presetBlackButton, ui.presetRedButton, ui.presetGreenButton,
            ui.presetBlueButton, ui.presetWhiteButton, ui.sequence1Button, ui.pcSequenceButton}) {
        button->setEnabled(true);
    }
    ui.presetBlackButton->performClick();
    m_unlockTimer.setEnabled(false);
}

void MainWindow::resetController()
{
    send(Command::Reset);
}
