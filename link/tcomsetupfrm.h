#pragma once

#include "port_settings.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class TComPort;

// The port dialog "Setup": six drop-down lists in a group " Settings " (port, baud rate, data
// bits, stop bits, parity, flow control), "OK" and "Cancel". It opens on the port's present
// values and keeps nothing after it closes; only apply() changes the port.
class TComSetupFrm : public QDialog
{
    Q_OBJECT

public:
    TComSetupFrm(TComPort &port, const QStringList &portNames, QWidget *parent = nullptr);

    QComboBox *Combo1; // port
    QComboBox *Combo2; // baud rate
    QComboBox *Combo3; // data bits
    QComboBox *Combo4; // stop bits
    QComboBox *Combo5; // parity
    QComboBox *Combo6; // flow control

    // Applies the six selections in list order, with the port's configuration held back and
    // written once at the end. A port that cannot be opened ends it there.
    void apply();

    // Which of the four flow-control entries describes these settings.
    static TFlowControl classify(const TComFlowControl &flow);
    // The settings after choosing an entry; "Custom" leaves them as they are.
    static TComFlowControl withFlowControl(TComFlowControl flow, TFlowControl choice);

private:
    TComPort &m_port;
};

// The port names for the dialog, read from a list of ports (the system's: serial::listPorts)
// and sorted as text without regard to case. Raises the reading error ("Error reading
// Combo1.ComProperty: Registry error (win error code: N)") when the list cannot be read.
QStringList readPortNames(const std::function<std::vector<std::string>()> &listPorts);
