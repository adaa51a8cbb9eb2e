#include "fake_system.h"

#include <QDir>
#include <QFile>

namespace {

void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

void mkpath(const QString &path)
{
    if (!QDir().mkpath(path))
        qFatal("cannot make %s", qPrintable(path));
}

void link(const QString &target, const QString &path)
{
    QFile::remove(path);
    if (!QFile::link(target, path))
        qFatal("cannot link %s", qPrintable(path));
}

} // namespace

FakeSystem::FakeSystem()
    : m_previous(serial::systemPaths())
{
    mkpath(sysfs() + "/class/tty");
    mkpath(dev() + "/serial/by-id");
    serial::setSystemPaths({sysfs().toStdString(), dev().toStdString()});
}

FakeSystem::~FakeSystem()
{
    serial::setSystemPaths(m_previous);
}

void FakeSystem::addTty(const QString &name, bool withDevice, const QByteArray &type)
{
    const QString tty = sysfs() + "/class/tty/" + name;
    mkpath(tty);
    if (withDevice)
        mkpath(tty + "/device");
    if (!type.isNull())
        write(tty + "/type", type + "\n");
}

void FakeSystem::addUart(const QString &name, const QString &node)
{
    const QString device = sysfs() + "/devices/platform/serial8250/" + name;
    mkpath(device);
    mkpath(sysfs() + "/bus/platform/drivers/serial8250");
    link("../../../bus/platform/drivers/serial8250", device + "/driver");
    addTty(name, false, "4");
    link(
        "../../../devices/platform/serial8250/" + name, sysfs() + "/class/tty/" + name + "/device");
    makeNode(name, node);
}

QString FakeSystem::addUsbBoard(const QString &name, const QString &maker, const QString &product,
    const QString &stableName, const QString &node)
{
    const QString usbDevice = sysfs() + "/devices/usb1/1-" + name;
    const QString interface = usbDevice + "/1-" + name + ":1.0";
    mkpath(interface);
    write(usbDevice + "/idVendor", "2341\n");
    write(usbDevice + "/idProduct", "0043\n");
    write(usbDevice + "/manufacturer", maker.toUtf8() + "\n");
    write(usbDevice + "/product", product.toUtf8() + "\n");
    addTty(name, false);
    link("../../../devices/usb1/1-" + name + "/1-" + name + ":1.0",
        sysfs() + "/class/tty/" + name + "/device");
    makeNode(name, node);
    relink(stableName, name);
    return dev() + "/serial/by-id/" + stableName;
}

void FakeSystem::removeUsbBoard(const QString &name, const QString &stableName)
{
    // In the order the system takes them away: the kernel's tty and node, then udev's link.
    QFile::remove(sysfs() + "/class/tty/" + name + "/device");
    QDir(sysfs() + "/class/tty/" + name).removeRecursively();
    QFile::remove(dev() + "/" + name);
    QFile::remove(dev() + "/serial/by-id/" + stableName);
}

void FakeSystem::relink(const QString &stableName, const QString &name)
{
    link("../../" + name, dev() + "/serial/by-id/" + stableName);
}

void FakeSystem::makeNode(const QString &name, const QString &node)
{
    if (node.isEmpty())
        write(dev() + "/" + name, {});
    else
        link(node, dev() + "/" + name);
}
