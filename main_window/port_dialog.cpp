#include "port_dialog.h"

#include "com_port_error.h"
#include "notices.h"
#include "port_watcher.h"
#include "serial_device.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// An empty list under its label in the next row of the grid.
QComboBox *addList(QGridLayout *grid, const QString &label, const char *name)
{
    const int row = grid->rowCount();
    auto *list = new QComboBox;
    list->setObjectName(QLatin1String(name));
    list->setMinimumContentsLength(10);
    auto *caption = new QLabel(label);
    caption->setBuddy(list);
    grid->addWidget(caption, row, 0);
    grid->addWidget(list, row, 1);
    return list;
}

// The entries in their order, each carrying its value; the entry of `selected` is selected.
template<class Value>
void fill(
    QComboBox *list, std::initializer_list<std::pair<const char *, Value>> entries, Value selected)
{
    for (const auto &[text, value] : entries)
        list->addItem(QString::fromLatin1(text), QVariant::fromValue(value));
    list->setCurrentIndex(list->findData(QVariant::fromValue(selected)));
}

template<class Value> Value selectedValue(const QComboBox *list)
{
    return list->currentData().value<Value>();
}

// The entry that names the port's device: the name itself when listed, else another name of it
// ("COM1" is listed as /dev/ttyS0, /dev/ttyACM0 as its /dev/serial/by-id name).
int indexOfPort(const std::vector<serial::PortEntry> &ports, const QString &port)
{
    const std::string name = port.toStdString();
    const auto named = [&](auto &&same) {
        const auto found = std::find_if(ports.begin(), ports.end(), same);
        return found == ports.end() ? -1 : static_cast<int>(found - ports.begin());
    };
    const int exact = named([&](const serial::PortEntry &entry) { return entry.name == name; });
    if (exact >= 0 || name.empty())
        return exact;
    return named(
        [&](const serial::PortEntry &entry) { return serial::namesSamePort(entry.name, name); });
}

// The one USB board listed; -1 when there are none or several.
int indexOfOnlyUsbBoard(const std::vector<serial::PortEntry> &ports)
{
    const auto isUsb = [](const serial::PortEntry &entry) { return entry.isUsb(); };
    if (std::count_if(ports.begin(), ports.end(), isUsb) != 1)
        return -1;
    return static_cast<int>(std::find_if(ports.begin(), ports.end(), isUsb) - ports.begin());
}

// A popup wide enough for the longest name.
void fitPopup(QComboBox &list)
{
    int widest = 0;
    for (int i = 0; i < list.count(); ++i)
        widest = std::max(widest, list.view()->fontMetrics().horizontalAdvance(list.itemText(i)));
    // Room for the item's margins and a scroll bar.
    list.view()->setMinimumWidth(widest + 4 * list.view()->fontMetrics().averageCharWidth()
        + list.style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

} // namespace

PortDialog::PortDialog(const PortSetup &present, ListPorts listPorts, QWidget *parent)
    : QDialog(parent)
    , m_present(present)
    , m_listPorts(std::move(listPorts))
{
    const std::vector<serial::PortEntry> ports = readPorts(m_listPorts);
    setWindowTitle(QStringLiteral("Setup"));

    auto *group = new QGroupBox(QStringLiteral(" Settings "));
    auto *grid = new QGridLayout(group);
    m_portBox = addList(grid, QStringLiteral("Port"), "portBox");
    setPorts(ports);
    m_baudRateBox = addList(grid, QStringLiteral("Baud rate"), "baudRateBox");
    fill(m_baudRateBox,
        {{"Custom", BaudCustom}, {"110", Baud110}, {"300", Baud300}, {"600", Baud600},
            {"1200", Baud1200}, {"2400", Baud2400}, {"4800", Baud4800}, {"9600", Baud9600},
            {"14400", Baud14400}, {"19200", Baud19200}, {"38400", Baud38400}, {"56000", Baud56000},
            {"57600", Baud57600}, {"115200", Baud115200}, {"128000", Baud128000},
            {"256000", Baud256000}},
        present.settings.baudRate);
    m_dataBitsBox = addList(grid, QStringLiteral("Data bits"), "dataBitsBox");
    fill(m_dataBitsBox, {{"5", Data5}, {"6", Data6}, {"7", Data7}, {"8", Data8}},
        present.settings.dataBits);
    m_stopBitsBox = addList(grid, QStringLiteral("Stop bits"), "stopBitsBox");
    fill(m_stopBitsBox, {{"1", OneStop}, {"1.5", OneAndHalfStop}, {"2", TwoStop}},
        present.settings.stopBits);
    m_parityBox = addList(grid, QStringLiteral("Parity"), "parityBox");
    fill(m_parityBox,
        {{"None", NoParity}, {"Odd", OddParity}, {"Even", EvenParity}, {"Mark", MarkParity},
            {"Space", SpaceParity}},
        present.settings.parity);
    m_flowControlBox = addList(grid, QStringLiteral("Flow control"), "flowControlBox");
    fill(m_flowControlBox,
        {{"Hardware", HardwareFlow}, {"Software", SoftwareFlow}, {"None", NoFlow},
            {"Custom", CustomFlow}},
        flowControlOf(present.settings.flow));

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

    // The list follows plugging for as long as the dialog is there, and no longer.
    connect(new PortWatcher(this), &PortWatcher::portsMayHaveChanged, this,
        &PortDialog::readPortsAgain);
}

void PortDialog::setPorts(const std::vector<serial::PortEntry> &ports)
{
    if (ports == m_ports && m_portBox->count() == static_cast<int>(ports.size()))
        return; // nothing to redraw under the user's pointer
    const bool selected = m_portBox->currentIndex() >= 0;
    const QString selectedPort = selected ? m_portBox->currentData().toString() : QString();
    m_ports = ports;
    m_portBox->clear();
    for (const serial::PortEntry &port : ports) {
        const QString name = QString::fromStdString(port.name);
        m_portBox->addItem(name, name);
        if (!port.description.empty()) {
            m_portBox->setItemData(
                m_portBox->count() - 1, QString::fromStdString(port.description), Qt::ToolTipRole);
        }
    }
    fitPopup(*m_portBox);
    int index = -1;
    if (selected) {
        index = indexOfPort(ports, selectedPort);
        m_selectionLost = index < 0; // never silently another port
    } else if (!m_selectionLost) {
        index = indexOfPort(ports, m_present.portName);
        if (index < 0)
            index = indexOfOnlyUsbBoard(ports);
    }
    m_portBox->setCurrentIndex(index);
}

void PortDialog::readPortsAgain()
{
    try {
        setPorts(readPorts(m_listPorts));
    } catch (const Exception &) {
        // Kept as it was: the dialog is open, and its next opening reports the reading error.
    }
}

void PortDialog::accept()
{
    const QString portName = setup().portName;
    if (const QString refusal
        = m_portCheck && !portName.isEmpty() ? m_portCheck(portName) : QString();
        !refusal.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), refusal, QMessageBox::NoButton, this);
        Notices::setUpOkButton(box);
        box.exec();
        return;
    }
    QDialog::accept();
}

PortSetup PortDialog::setup() const
{
    PortSetup chosen = m_present;
    chosen.portName
        = m_portBox->currentIndex() < 0 ? QString() : m_portBox->currentData().toString();
    chosen.settings.baudRate = selectedValue<BaudRate>(m_baudRateBox);
    chosen.settings.dataBits = selectedValue<DataBits>(m_dataBitsBox);
    chosen.settings.stopBits = selectedValue<StopBits>(m_stopBitsBox);
    chosen.settings.parity = selectedValue<Parity>(m_parityBox);
    chosen.settings.flow
        = withFlowControl(m_present.settings.flow, selectedValue<FlowControl>(m_flowControlBox));
    return chosen;
}

std::vector<serial::PortEntry> readPorts(const PortDialog::ListPorts &listPorts)
{
    std::vector<serial::PortEntry> ports;
    try {
        ports = listPorts();
    } catch (const serial::SerialError &error) {
        throw Exception(QStringLiteral("Error reading %1%2%3: %4")
                            .arg(QStringLiteral("Combo1"), QStringLiteral("."),
                                QStringLiteral("ComProperty"), ComPortError(error).message()));
    }
    std::stable_sort(
        ports.begin(), ports.end(), [](const serial::PortEntry &a, const serial::PortEntry &b) {
            return QString::compare(QString::fromStdString(a.name), QString::fromStdString(b.name),
                       Qt::CaseInsensitive)
                < 0;
        });
    return ports;
}
