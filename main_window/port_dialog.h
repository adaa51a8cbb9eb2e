#pragma once

#include "port_list.h"
#include "port_settings.h"

#include <QDialog>
#include <QString>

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
// bits, stop bits, parity, flow control), "OK" and "Cancel". It opens on the present setup, each
// list holding its values as item data, and changes nothing itself: whoever runs it applies
// setup() after "OK". The port list shows each port's description as a tool tip and follows
// plugging while the dialog lives: a port plugged in appears, one pulled out goes.
class PortDialog : public QDialog
{
    Q_OBJECT

public:
    using ListPorts = std::function<std::vector<serial::PortEntry>()>;

    // Reads the ports from `listPorts` (the system's: serial::listPortsWithAnnounced), raising the
    // reading error of readPorts() before anything is shown when they cannot be read.
    PortDialog(const PortSetup &present, ListPorts listPorts, QWidget *parent = nullptr);

    // The selections: the port, and the present line settings with the baud rate, data bits,
    // stop bits, parity and flow control chosen ("Custom" flow control keeps the present one).
    PortSetup setup() const;

    // What "OK" checks the selected port with: the reason to refuse it, or nothing. A refused
    // port is said in a box and the dialog stays open.
    using PortCheck = std::function<QString(const QString &portName)>;
    void setPortCheck(PortCheck check) { m_portCheck = std::move(check); }

    void accept() override;

private:
    // Fills the port list. A selected port stays selected while it is listed, under whichever
    // of its names; when it goes, nothing is selected, and nothing is chosen for the user from
    // then on. Until something is selected, the present port is, once listed, or else the one USB
    // board when exactly one is listed (so that "OK" picks the board and not nothing).
    void setPorts(const std::vector<serial::PortEntry> &ports);
    void readPortsAgain();

    PortSetup m_present;
    ListPorts m_listPorts;
    PortCheck m_portCheck;
    std::vector<serial::PortEntry> m_ports;
    bool m_selectionLost = false;
    QComboBox *m_portBox;
    QComboBox *m_baudRateBox;
    QComboBox *m_dataBitsBox;
    QComboBox *m_stopBitsBox;
    QComboBox *m_parityBox;
    QComboBox *m_flowControlBox;
};

// The ports from a list of ports, sorted by name as text without regard to case. Raises the
// reading error ("Error reading Combo1.ComProperty: Registry error (win error code: N)") when
// the list cannot be read.
std::vector<serial::PortEntry> readPorts(const PortDialog::ListPorts &listPorts);
