#include "last_board.h"

#include "serial_device.h"

#include <QSettings>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QFileInfo>
#include <QStandardPaths>
#endif

namespace {

constexpr char kBoardKey[] = "lastUsbBoard";

#ifdef Q_OS_WIN

// QSettings opens its key for writing even to read, which creates it: only a key that exists is
// read.
bool settingsExist()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\LatasRGB\\LatasRGB", 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool settingsWritable()
{
    return true;
}

std::unique_ptr<QSettings> openSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
        QStringLiteral("LatasRGB"), QStringLiteral("LatasRGB"));
}

#else

// The user's settings file, where QSettings keeps an application's; named here so that it is
// looked at before it is opened.
QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/LatasRGB/LatasRGB.conf");
}

// Only a regular file is read: opening a FIFO would wait for a writer for ever.
bool settingsExist()
{
    return QFileInfo(settingsFile()).isFile();
}

// Written in place of nothing or of a regular file; anything else there is left alone.
bool settingsWritable()
{
    const QFileInfo file(settingsFile());
    return file.isFile() || (!file.exists() && !file.isSymLink());
}

std::unique_ptr<QSettings> openSettings()
{
    return std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat);
}

#endif

} // namespace

LastBoard::LastBoard(QString givenPort, ListPorts listPorts)
    : m_givenPort(std::move(givenPort))
    , m_listPorts(std::move(listPorts))
{
    // Whatever the settings hold, only a USB device listed under that name is taken (startPort).
    if (settingsExist())
        m_board = openSettings()->value(kBoardKey).toString();
}

std::vector<serial::PortEntry> LastBoard::ports() const
{
    try {
        return m_listPorts();
    } catch (const serial::SerialError &) {
        return {}; // no list, no board
    }
}

QString LastBoard::startPort() const
{
    if (!m_givenPort.isEmpty() || m_board.isEmpty())
        return m_givenPort;
    for (const serial::PortEntry &port : ports()) {
        if (port.isUsb() && QString::fromStdString(port.usbDevice) == m_board)
            return QString::fromStdString(port.name);
    }
    return {};
}

void LastBoard::portOpened(const QString &portName)
{
    if (portName == m_givenPort)
        return;
    const std::string name = portName.toStdString();
    for (const serial::PortEntry &port : ports()) {
        if (!port.isUsb() || !serial::namesSamePort(port.name, name))
            continue;
        m_board = QString::fromStdString(port.usbDevice);
        // Opened for writing only now: until a board is remembered nothing is created.
        if (settingsWritable())
            openSettings()->setValue(kBoardKey, m_board); // written when it goes
        return;
    }
}
