#pragma once

#include "port_settings.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class ComPort;

// The port dialog "Setup": six drop-down lists in a group " Settings " (port, baud rate, data
// bits, stop bits, parity, flow control), "OK" and "Cancel". It opens on the port's present
// values (the port list selects the entry that names the port's device, whatever name the port
// has, and shows each port's description as a tool tip) and keeps nothing after it closes; only
// apply() changes the port.
class PortDialog : public QDialog
{
    Q_OBJECT

public:
    PortDialog(ComPort &port, const QStringList &portNames, QWidget *parent = nullptr);

    QComboBox *portBox; // port
    QComboBox *baudRateBox; // baud rate
    QComboBox *dataBitsBox; // data bits
    QComboBox *stopBitsBox; // stop bits
    QComboBox *parityBox; // parity
    QComboBox *flowControlBox; // flow control

    // Applies the six selections in list order, with the port's configuration held back and
    // written once at the end. A port that cannot be opened ends it there.
    void apply();

    // Which of the four flow-control entries describes these settings.
    static FlowControl classify(const FlowSettings &flow);
    // The settings after choosing an entry; "Custom" leaves them as they are.
    static FlowSettings withFlowControl(FlowSettings flow, FlowControl choice);

private:
    ComPort &m_port;
};

// The port names for the dialog, read from a list of ports (the system's: serial::listPorts)
// and sorted as text without regard to case. Raises the reading error ("Error reading
// portBox.ComProperty: Registry error (win error code: N)") when the list cannot be read.
QStringList readPortNames(const std::function<std::vector<std::string>()> &listPorts);
