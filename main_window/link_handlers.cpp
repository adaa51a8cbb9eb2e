// The controller link's handler: the port dialog of the shown can.
#include "main_window.h"

#include "ui_main_window.h"

#include "channels.h"
#include "com_port.h"
#include "error_box.h"
#include "port_dialog.h"

void MainWindow::selectPort()
{
    Can &can = m_channels.shownCan();
    PortDialog dialog({can.port().portName(), can.port().settings()}, m_listPorts);
    // A port that another channel's board is on is refused, naming that channel.
    dialog.setPortCheck([this, number = can.number()](const QString &portName) {
        const int other = m_channels.channelOnPort(portName, number);
        return other == 0 ? QString()
                          : QStringLiteral("El puerto %1 ya es el del canal %2. Elija otro puerto "
                                           "para el canal %3.")
                                .arg(portName)
                                .arg(other)
                                .arg(number);
    });
    if (dialog.exec() == QDialog::Accepted)
        applyPortSetup(dialog.setup());
}

// The dialog's "OK": the port first, then the line settings in the dialog's order, with an open
// port's configuration held back and written once at the end. With no port selected the port
// keeps its name, so an unchanged dialog never drops a working link; the same name reopens a
// device that has gone. A port that cannot be opened ends it there, with nothing held back.
void MainWindow::applyPortSetup(const PortSetup &setup)
{
    ComPort &port = m_channels.shownCan().port();
    port.beginUpdate();
    try {
        port.setPortName(setup.portName.isEmpty() ? port.portName() : setup.portName);
        port.setBaudRate(setup.settings.baudRate);
        port.setDataBits(setup.settings.dataBits);
        port.setStopBits(setup.settings.stopBits);
        port.setParity(setup.settings.parity);
        port.setFlowControl(setup.settings.flow);
    } catch (...) {
        // The new port could not be opened: the port is closed, so nothing is left to write.
        port.endUpdate();
        throw;
    }
    port.endUpdate();
}
