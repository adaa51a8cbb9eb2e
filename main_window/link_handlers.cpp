// The controller link's handlers: the port dialog, activation with its unlock tick, and reset.
#include "main_window.h"

#include "ui_main_window.h"

#include "com_port.h"
#include "error_box.h"
#include "port_dialog.h"

void MainWindow::selectPort()
{
    PortDialog dialog({m_comPort->portName(), m_comPort->settings()}, m_listPorts);
    if (dialog.exec() == QDialog::Accepted)
        applyPortSetup(dialog.setup());
}

// The dialog's "OK": the port first, then the line settings in the dialog's order, with an open
// port's configuration held back and written once at the end. With no port selected the port
// keeps its name, so an unchanged dialog never drops a working link; the same name reopens a
// device that has gone. A port that cannot be opened ends it there, with nothing held back.
void MainWindow::applyPortSetup(const PortSetup &setup)
{
    m_comPort->beginUpdate();
    try {
        m_comPort->setPortName(setup.portName.isEmpty() ? m_comPort->portName() : setup.portName);
        m_comPort->setBaudRate(setup.settings.baudRate);
        m_comPort->setDataBits(setup.settings.dataBits);
        m_comPort->setStopBits(setup.settings.stopBits);
        m_comPort->setParity(setup.settings.parity);
        m_comPort->setFlowControl(setup.settings.flow);
    } catch (...) {
        // The new port could not be opened: the port is closed, so nothing is left to write.
        m_comPort->endUpdate();
        throw;
    }
    m_comPort->endUpdate();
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
