#include "port_watcher.h"

#include "announced_ports.h"
#include "system_paths.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The folders where ports come and go.
class DeviceFolders : public QFileSystemWatcher
{
public:
    explicit DeviceFolders(QObject *parent)
        : QFileSystemWatcher(parent)
    {
        watchAll();
    }

    // Adds the folders that exist now and are not watched yet (the first USB board makes
    // <dev>/serial/by-id, the first virtual board its folder).
    void watchAll()
    {
        const QString dev = QString::fromStdString(serial::systemPaths().dev);
        const QString announced = QString::fromStdString(serial::announceFolder());
        QStringList folders {dev, dev + "/serial", dev + "/serial/by-id"};
        // A virtual board's link comes and goes in its folder; a board that was killed leaves
        // its link, but its pseudo-terminal goes from /dev/pts.
        folders << QStringLiteral("/dev/pts") << announced << QFileInfo(announced).path();
        QStringList missing;
        for (const QString &folder : folders) {
            if (!directories().contains(folder) && QFileInfo(folder).isDir())
                missing << folder;
        }
        if (!missing.isEmpty())
            addPaths(missing);
    }
};

} // namespace

PortWatcher::PortWatcher(QObject *parent)
    : QObject(parent)
{
    auto *folders = new DeviceFolders(this);
    m_settle.setSingleShot(true);
    m_settle.setInterval(100ms);
    connect(folders, &QFileSystemWatcher::directoryChanged, this, &PortWatcher::noteChange);
    connect(&m_settle, &QTimer::timeout, this, [this, folders] {
        // Folders made since are watched before the list is read again, so that no change
        // after the reading goes unseen.
        folders->watchAll();
        emit portsMayHaveChanged();
    });
}
