// "Secuencia PC1", whose four step timers hand the run on every 800 ms, and the codes that start
// the controller's own sequences and its audio-rhythm mode.
#include "main_window.h"

void MainWindow::togglePcSequence()
{
    pcSequenceLamp->setLit(!pcSequenceLamp->isLit());
    presetBlackButton->performClick();
    blackStepTimer.setEnabled(true);
}

void MainWindow::onBlackStepTick()
{
    presetBlackButton->performClick();
    redStepTimer.setEnabled(true);
    blackStepTimer.setEnabled(false);
}

void MainWindow::onRedStepTick()
{
    presetRedButton->performClick();
    greenStepTimer.setEnabled(true);
    redStepTimer.setEnabled(false);
}

void MainWindow::onGreenStepTick()
{
    presetGreenButton->performClick();
    blueStepTimer.setEnabled(true);
    greenStepTimer.setEnabled(false);
}

void MainWindow::onBlueStepTick()
{
    presetBlueButton->performClick();
    blackStepTimer.setEnabled(pcSequenceLamp->isLit());
    blueStepTimer.setEnabled(false);
}

void MainWindow::startSequence1()
{
    send(Command::Sequence1);
}

void MainWindow::startSequence2()
{
    send(Command::Sequence2);
}

void MainWindow::startSequence3()
{
    send(Command::Sequence3);
}

void MainWindow::startSequence4()
{
    send(Command::Sequence4);
}

void MainWindow::startAudioRhythm()
{
    send(Command::AudioRhythm);
}
