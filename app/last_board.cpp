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

// Channel 1's key is the one a single board always had; the others are numbered.
QString boardKey(int channel)
{
    return channel == 1 ? QStringLiteral("lastUsbBoard")
                        : QStringLiteral("lastUsbBoard%1").arg(channel);
}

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
    : m_listPorts(std::move(listPorts))
{
    m_givenPorts[0] = std::move(givenPort);
    // Whatever the settings hold, only a USB device listed under that name is taken (startPort).
    if (settingsExist()) {
        const std::unique_ptr<QSettings> settings = openSettings();
        for (int channel = 1; channel <= kChannels; ++channel)
            m_boards[std::size_t(channel - 1)] = settings->value(boardKey(channel)).toString();
    }
}

void LastBoard::setGivenPort(int channel, const QString &port)
{
    m_givenPorts[std::size_t(channel - 1)] = port;
}

std::vector<serial::PortEntry> LastBoard::ports() const
{
    try {
        return m_listPorts();
    } catch (const serial::SerialError &) {
        return {}; // no list, no board
    }
}

// The remembered board's port for the channel, where that board is plugged in.
QString LastBoard::remembered(int channel, const std::vector<serial::PortEntry> &ports) const
{
    const QString &board = m_boards[std::size_t(channel - 1)];
    if (board.isEmpty())
        return {};
    for (const serial::PortEntry &port : ports) {
        if (port.isUsb() && QString::fromStdString(port.usbDevice) == board)
            return QString::fromStdString(port.name);
    }
    return {};
}

QString LastBoard::startPort(int channel) const
{
    if (const QString &given = m_givenPorts[std::size_t(channel - 1)]; !given.isEmpty())
        return given;
    const std::vector<serial::PortEntry> listed = ports();
    const QString port = remembered(channel, listed);
    if (port.isEmpty())
        return {};
    const auto taken = [&port](const QString &other) {
        return !other.isEmpty() && serial::namesSamePort(other.toStdString(), port.toStdString());
    };
    for (int other = 1; other <= kChannels; ++other) {
        if (taken(m_givenPorts[std::size_t(other - 1)])
            || (other < channel && taken(remembered(other, listed))))
            return {};
    }
    return port;
}

void LastBoard::portOpened(const QString &portName, int channel)
{
    if (portName == m_givenPorts[std::size_t(channel - 1)])
        return;
    const std::string name = portName.toStdString();
    for (const serial::PortEntry &port : ports()) {
        if (!port.isUsb() || !serial::namesSamePort(port.name, name))
            continue;
        const QString board = QString::fromStdString(port.usbDevice);
        // Opened for writing only now: until a board is remembered nothing is created.
        const std::unique_ptr<QSettings> settings
            = settingsWritable() ? openSettings() : nullptr; // written when it goes
        for (int other = 1; other <= kChannels; ++other) {
            QString &remembered = m_boards[std::size_t(other - 1)];
            if (other == channel) {
                remembered = board;
                if (settings)
                    settings->setValue(boardKey(other), board);
            } else if (remembered == board) {
                remembered.clear();
                if (settings)
                    settings->remove(boardKey(other));
            }
        }
        return;
    }
}
