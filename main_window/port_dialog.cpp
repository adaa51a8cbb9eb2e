#include "port_dialog.h"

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

PortDialog::PortDialog(const PortSetup &present, const QStringList &portNames, QWidget *parent)
    : QDialog(parent)
    , m_present(present)
{
    setWindowTitle(QStringLiteral("Setup"));

    auto *group = new QGroupBox(QStringLiteral(" Settings "));
    auto *grid = new QGridLayout(group);
    m_portBox = addList(grid, QStringLiteral("Port"), "portBox");
    setPortNames(portNames);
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
}

void PortDialog::setPortNames(const QStringList &portNames)
{
    const QString selected
        = m_portBox->currentIndex() < 0 ? m_present.portName : m_portBox->currentData().toString();
    m_portBox->clear();
    for (const QString &name : portNames)
        m_portBox->addItem(name, name);
    describePorts(*m_portBox);
    m_portBox->setCurrentIndex(indexOfPort(portNames, selected));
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
