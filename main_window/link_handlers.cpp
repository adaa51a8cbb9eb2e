// The controller link's handlers: the port dialog, activation with its unlock tick, and reset.
#include "main_window.h"

#include "error_box.h"

void MainWindow::selectPort()
{
    comPort->showSetupDialog();
}

void MainWindow::activate()
{
    // A new activation is a new attempt: a tick that fails after it gets a box again.
    ErrorBox::endAllRuns();
    comPort->setBaudRate(Baud9600);
    comPort->setParity(NoParity);
    comPort->setDataBits(Data8);
    comPort->setStopBits(OneStop);
    comPort->open();
    unlockTimer.setEnabled(true);
}

void MainWindow::onUnlockTick()
{
    for (Button *button : {redUpButton, redDownButton, greenUpButton, greenDownButton, blueUpButton,
             blueDownButton, presetBlackButton, presetRedButton, presetGreenButton,
             presetBlueButton, presetWhiteButton, sequence1Button, pcSequenceButton}) {
        button->setEnabled(true);
    }
    presetBlackButton->performClick();
    unlockTimer.setEnabled(false);
}

void MainWindow::resetController()
{
    send(Command::Reset);
}
