#pragma once

#include "port_settings.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QComboBox;

// What the port dialog shows and gives back: a port name and the line settings.
struct PortSetup
{
    QString portName; // empty when the dialog had no port selected
    LineSettings settings;
};

// The port dialog "Setup": six drop-down lists in a group " Settings " (port, baud rate, data
// bits, stop bits, parity, flow control), "OK" and "Cancel". It opens on the present setup (the
// port list selects the entry that names the port's device, whatever name the port has, and
// shows each port's description as a tool tip), each list holding its values as item data, and
// changes nothing itself: whoever runs it applies setup() after "OK".
class PortDialog : public QDialog
{
    Q_OBJECT

public:
    PortDialog(const PortSetup &present, const QStringList &portNames, QWidget *parent = nullptr);

    // Fills the port list again; the port selected (at first the present one) stays selected
    // while it is listed.
    void setPortNames(const QStringList &portNames);
    // The selections: the port, and the present line settings with the baud rate, data bits,
    // stop bits, parity and flow control chosen ("Custom" flow control keeps the present one).
    PortSetup setup() const;

private:
    PortSetup m_present;
    QComboBox *m_portBox;
    QComboBox *m_baudRateBox;
    QComboBox *m_dataBitsBox;
    QComboBox *m_stopBitsBox;
    QComboBox *m_parityBox;
    QComboBox *m_flowControlBox;
};

// The port names for the dialog, read from a list of ports (the system's: serial::listPorts)
// and sorted as text without regard to case. Raises the reading error ("Error reading
// Combo1.ComProperty: Registry error (win error code: N)") when the list cannot be read.
QStringList readPortNames(const std::function<std::vector<std::string>()> &listPorts);
