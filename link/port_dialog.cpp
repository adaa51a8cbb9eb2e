#include "port_dialog.h"

#include "announced_ports.h"
#include "com_port.h"
#include "com_port_error.h"
#include "port_list.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QComboBox *addList(
    QGridLayout *grid, const QString &label, const QStringList &entries, int selected)
{
    const int row = grid->rowCount();
    auto *list = new QComboBox;
    list->addItems(entries);
    list->setCurrentIndex(selected);
    auto *caption = new QLabel(label);
    caption->setBuddy(list);
    grid->addWidget(caption, row, 0);
    grid->addWidget(list, row, 1);
    return list;
}

// The listed name of the port's device: the name itself when listed, else another name of it
// ("COM1" is listed as /dev/ttyS0, /dev/ttyACM0 as its /dev/serial/by-id name).
int indexOfPort(const QStringList &portNames, const QString &port)
{
    const int exact = static_cast<int>(portNames.indexOf(port));
    if (exact >= 0)
        return exact;
    for (int i = 0; i < portNames.size(); ++i) {
        if (serial::namesSamePort(portNames[i].toStdString(), port.toStdString()))
            return i;
    }
    return -1;
}

// Each port's description as its tool tip, and a popup wide enough for the longest name.
void describePorts(QComboBox &list)
{
    int widest = 0;
    for (int i = 0; i < list.count(); ++i) {
        const QString name = list.itemText(i);
        const std::string description = serial::describePort(name.toStdString());
        if (!description.empty())
            list.setItemData(i, QString::fromStdString(description), Qt::ToolTipRole);
        widest = std::max(widest, list.view()->fontMetrics().horizontalAdvance(name));
    }
    // Room for the item's margins and a scroll bar.
    list.view()->setMinimumWidth(widest + 4 * list.view()->fontMetrics().averageCharWidth()
        + list.style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

} // namespace

PortDialog::PortDialog(ComPort &port, const QStringList &portNames, QWidget *parent)
    : QDialog(parent)
    , m_port(port)
{
    setWindowTitle(QStringLiteral("Setup"));

    auto *group = new QGroupBox(QStringLiteral(" Settings "));
    auto *grid = new QGridLayout(group);
    portBox
        = addList(grid, QStringLiteral("Port"), portNames, indexOfPort(portNames, port.portName()));
    describePorts(*portBox);
    baudRateBox = addList(grid, QStringLiteral("Baud rate"),
        {"Custom", "110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400",
            "56000", "57600", "115200", "128000", "256000"},
        port.baudRate());
    dataBitsBox = addList(grid, QStringLiteral("Data bits"), {"5", "6", "7", "8"}, port.dataBits());
    stopBitsBox = addList(grid, QStringLiteral("Stop bits"), {"1", "1.5", "2"}, port.stopBits());
    parityBox = addList(
        grid, QStringLiteral("Parity"), {"None", "Odd", "Even", "Mark", "Space"}, port.parity());
    flowControlBox = addList(grid, QStringLiteral("Flow control"),
        {"Hardware", "Software", "None", "Custom"}, classify(port.flowControl()));
    for (QComboBox *list :
        {portBox, baudRateBox, dataBitsBox, stopBitsBox, parityBox, flowControlBox})
        list->setMinimumContentsLength(10);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

FlowControl PortDialog::classify(const FlowSettings &flow)
{
    const bool xonXoff = flow.xonXoffOut && flow.xonXoffIn;
    const bool noXonXoff = !flow.xonXoffOut && !flow.xonXoffIn;
    if (flow.rtsControl == RtsHandshake && flow.outCtsFlow && noXonXoff)
        return HardwareFlow;
    if (flow.rtsControl == RtsOff && !flow.outCtsFlow && xonXoff)
        return SoftwareFlow;
    if (flow.rtsControl == RtsOff && !flow.outCtsFlow && noXonXoff)
        return NoFlow;
    return CustomFlow;
}

FlowSettings PortDialog::withFlowControl(FlowSettings flow, FlowControl choice)
{
    switch (choice) {
    case HardwareFlow:
        flow.rtsControl = RtsHandshake;
        flow.outCtsFlow = true;
        flow.xonXoffOut = flow.xonXoffIn = false;
        break;
    case SoftwareFlow:
        flow.rtsControl = RtsOff;
        flow.outCtsFlow = false;
        flow.xonXoffOut = flow.xonXoffIn = true;
        break;
    case NoFlow:
        flow.rtsControl = RtsOff;
        flow.outCtsFlow = false;
        flow.xonXoffOut = flow.xonXoffIn = false;
        break;
    case CustomFlow:
        break;
    }
    return flow;
}

void PortDialog::apply()
{
    m_port.beginUpdate();
    try {
        m_port.setPortName(portBox->currentIndex() < 0 ? QString() : portBox->currentText());
        m_port.setBaudRate(static_cast<BaudRate>(baudRateBox->currentIndex()));
        m_port.setDataBits(static_cast<DataBits>(dataBitsBox->currentIndex()));
        m_port.setStopBits(static_cast<StopBits>(stopBitsBox->currentIndex()));
        m_port.setParity(static_cast<Parity>(parityBox->currentIndex()));
        m_port.setFlowControl(withFlowControl(
            m_port.flowControl(), static_cast<FlowControl>(flowControlBox->currentIndex())));
    } catch (...) {
        // The new port could not be opened: the port is closed, so nothing is left to write.
        m_port.endUpdate();
        throw;
    }
    m_port.endUpdate();
}

QStringList readPortNames(const std::function<std::vector<std::string>()> &listPorts)
{
    std::vector<std::string> names;
    try {
        names = listPorts();
    } catch (const serial::SerialError &error) {
        throw Exception(QStringLiteral("Error reading %1%2%3: %4")
                            .arg(QStringLiteral("Combo1"), QStringLiteral("."),
                                QStringLiteral("ComProperty"), ComPortError(error).message()));
    }
    QStringList list;
    for (const std::string &name : names)
        list.append(QString::fromStdString(name));
    std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return list;
}

void ComPort::showSetupDialog()
{
    PortDialog dialog(
        *this, readPortNames(m_listPorts ? m_listPorts : serial::listPortsWithAnnounced));
    if (dialog.exec() == QDialog::Accepted)
        dialog.apply();
}
