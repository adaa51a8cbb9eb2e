#include "tcomsetupfrm.h"

#include "ecomport.h"
#include "port_list.h"
#include "tcomport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QComboBox *addList(QGridLayout *grid, const QString &label, const QStringList &entries,
                   int selected)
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

} // namespace

TComSetupFrm::TComSetupFrm(TComPort &port, const QStringList &portNames, QWidget *parent)
    : QDialog(parent)
    , m_port(port)
{
    setWindowTitle(QStringLiteral("Setup"));

    auto *group = new QGroupBox(QStringLiteral(" Settings "));
    auto *grid = new QGridLayout(group);
    Combo1 = addList(grid, QStringLiteral("Port"), portNames,
                     static_cast<int>(portNames.indexOf(port.Port())));
    Combo2 = addList(grid, QStringLiteral("Baud rate"),
                     {"Custom", "110", "300", "600", "1200", "2400", "4800", "9600", "14400",
                      "19200", "38400", "56000", "57600", "115200", "128000", "256000"},
                     port.BaudRate());
    Combo3 = addList(grid, QStringLiteral("Data bits"), {"5", "6", "7", "8"}, port.DataBits());
    Combo4 = addList(grid, QStringLiteral("Stop bits"), {"1", "1.5", "2"}, port.StopBits());
    Combo5 = addList(grid, QStringLiteral("Parity"), {"None", "Odd", "Even", "Mark", "Space"},
                     port.ParityBits());
    Combo6 = addList(grid, QStringLiteral("Flow control"),
                     {"Hardware", "Software", "None", "Custom"}, classify(port.FlowControl()));
    for (QComboBox *list : {Combo1, Combo2, Combo3, Combo4, Combo5, Combo6})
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

TFlowControl TComSetupFrm::classify(const TComFlowControl &flow)
{
    const bool xonXoff = flow.XonXoffOut && flow.XonXoffIn;
    const bool noXonXoff = !flow.XonXoffOut && !flow.XonXoffIn;
    if (flow.ControlRTS == rtsHandshake && flow.OutCTSFlow && noXonXoff)
        return fcHardware;
    if (flow.ControlRTS == rtsDisable && !flow.OutCTSFlow && xonXoff)
        return fcSoftware;
    if (flow.ControlRTS == rtsDisable && !flow.OutCTSFlow && noXonXoff)
        return fcNone;
    return fcCustom;
}

TComFlowControl TComSetupFrm::withFlowControl(TComFlowControl flow, TFlowControl choice)
{
    switch (choice) {
    case fcHardware:
        flow.ControlRTS = rtsHandshake;
        flow.OutCTSFlow = true;
        flow.XonXoffOut = flow.XonXoffIn = false;
        break;
    case fcSoftware:
        flow.ControlRTS = rtsDisable;
        flow.OutCTSFlow = false;
        flow.XonXoffOut = flow.XonXoffIn = true;
        break;
    case fcNone:
        flow.ControlRTS = rtsDisable;
        flow.OutCTSFlow = false;
        flow.XonXoffOut = flow.XonXoffIn = false;
        break;
    case fcCustom:
        break;
    }
    return flow;
}

void TComSetupFrm::apply()
{
    m_port.BeginUpdate();
    try {
        m_port.SetPort(Combo1->currentIndex() < 0 ? QString() : Combo1->currentText());
        m_port.SetBaudRate(static_cast<TBaudRate>(Combo2->currentIndex()));
        m_port.SetDataBits(static_cast<TDataBits>(Combo3->currentIndex()));
        m_port.SetStopBits(static_cast<TStopBits>(Combo4->currentIndex()));
        m_port.SetParityBits(static_cast<TParityBits>(Combo5->currentIndex()));
        m_port.SetFlowControl(
            withFlowControl(m_port.FlowControl(), static_cast<TFlowControl>(Combo6->currentIndex())));
    } catch (...) {
        // The new port could not be opened: the port is closed, so nothing is left to write.
        m_port.EndUpdate();
        throw;
    }
    m_port.EndUpdate();
}

QStringList readPortNames(const std::function<std::vector<std::string>()> &listPorts)
{
    std::vector<std::string> names;
    try {
        names = listPorts();
    } catch (const serial::SerialError &error) {
        throw Exception(QStringLiteral("Error reading %1%2%3: %4")
                            .arg(QStringLiteral("Combo1"), QStringLiteral("."),
                                 QStringLiteral("ComProperty"), EComPort(error).message()));
    }
    QStringList list;
    for (const std::string &name : names)
        list.append(QString::fromStdString(name));
    std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return list;
}

void TComPort::ShowSetupDialog()
{
    TComSetupFrm dialog(*this, readPortNames(m_listPorts ? m_listPorts : serial::listPorts));
    if (dialog.exec() == QDialog::Accepted)
        dialog.apply();
}
