#pragma once

#include "system_paths.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A sysfs tree and a device folder of a test's own, set as the places that the port list and the
// port names read while it lives. Device nodes are links to a test's pseudo-terminals (or empty
// files), so "COM1" and a by-id name open a real board through the real mapping.
class FakeSystem
{
public:
    FakeSystem();
    ~FakeSystem();

    FakeSystem(const FakeSystem &) = delete;
    FakeSystem &operator=(const FakeSystem &) = delete;

    QString sysfs() const { return m_dir.filePath("sys"); }
    QString dev() const { return m_dir.filePath("dev"); }

    // A tty in /sys/class/tty: with a device behind it or not, with a type attribute or not.
    void addTty(const QString &name, bool withDevice, const QByteArray &type = {});
    // A UART of the serial8250 driver whose node <dev>/<name> leads to `node`.
    void addUart(const QString &name, const QString &node);
    // A USB board: its vendor and product ids, maker and product in sysfs, <dev>/<name> leading
    // to `node`, and <dev>/serial/by-id/<stableName> linked to ../../<name> as udev makes it.
    // Returns that path.
    QString addUsbBoard(const QString &name, const QString &maker, const QString &product,
        const QString &stableName, const QString &node);
    // The board pulled out: its stable name, its device node and its tty go.
    void removeUsbBoard(const QString &name, const QString &stableName);
    // Points <dev>/serial/by-id/<stableName> at another kernel name (a board plugged in again).
    void relink(const QString &stableName, const QString &name);

private:
    void makeNode(const QString &name, const QString &node);

    QTemporaryDir m_dir;
    serial::SystemPaths m_previous;
};
