#include "last_board.h"

#include "command_line.h"
#include "main_window.h"
#include "serial_device.h"

#include <QSettings>

#include <memory>

namespace {

constexpr char kBoardKey[] = "lastUsbBoard";

// The user's settings of the program, in the platform's place; written when it goes.
std::unique_ptr<QSettings> userSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
        QStringLiteral("LatasRGB"), QStringLiteral("LatasRGB"));
}

} // namespace

LastBoard::LastBoard(ListPorts listPorts)
    : m_listPorts(std::move(listPorts))
{
    // Whatever the settings hold, only a USB device listed under that name is taken (portNow).
    m_board = userSettings()->value(kBoardKey).toString();
}

std::vector<serial::PortEntry> LastBoard::ports() const
{
    try {
        return m_listPorts();
    } catch (const serial::SerialError &) {
        return {}; // no list, no board
    }
}

QString LastBoard::portNow() const
{
    if (m_board.isEmpty())
        return {};
    for (const serial::PortEntry &port : ports()) {
        if (port.isUsb() && QString::fromStdString(port.usbDevice) == m_board)
            return QString::fromStdString(port.name);
    }
    return {};
}

void LastBoard::remember(const QString &portName)
{
    const std::string name = portName.toStdString();
    for (const serial::PortEntry &port : ports()) {
        if (!port.isUsb() || !serial::namesSamePort(port.name, name))
            continue;
        m_board = QString::fromStdString(port.usbDevice);
        userSettings()->setValue(kBoardKey, m_board);
        return;
    }
}

void LastBoard::startWindow(MainWindow &window, const CommandLine &commandLine)
{
    const QString givenPort = commandLine.port();
    if (givenPort.isEmpty()) {
        if (const QString port = portNow(); !port.isEmpty())
            window.setPortName(port);
    }
    commandLine.applyTo(window);
    QObject::connect(
        &window, &MainWindow::portOpened, &window, [this, givenPort](const QString &port) {
            if (port != givenPort)
                remember(port);
        });
}
