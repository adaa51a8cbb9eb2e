// "Secuencia PC1", whose four step timers hand the run on every 800 ms, and the codes that start
// the controller's own sequences and its audio-rhythm mode.
#include "main_window.h"

#include "ui_main_window.h"

void MainWindow::togglePcSequence()
{
    m_ui->pcSequenceLamp->setLit(!m_ui->pcSequenceLamp->isLit());
    m_ui->presetBlackButton->performClick();
    m_blackStepTimer.setEnabled(true);
}

void MainWindow::onBlackStepTick()
{
    m_ui->presetBlackButton->performClick();
    m_redStepTimer.setEnabled(true);
    m_blackStepTimer.setEnabled(false);
}

void MainWindow::onRedStepTick()
{
    m_ui->presetRedButton->performClick();
    m_greenStepTimer.setEnabled(true);
    m_redStepTimer.setEnabled(false);
}

void MainWindow::onGreenStepTick()
{
    m_ui->presetGreenButton->performClick();
    m_blueStepTimer.setEnabled(true);
    m_greenStepTimer.setEnabled(false);
}

void MainWindow::onBlueStepTick()
{
    m_ui->presetBlueButton->performClick();
    m_blackStepTimer.setEnabled(m_ui->pcSequenceLamp->isLit());
    m_blueStepTimer.setEnabled(false);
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
