#include "port_watcher.h"

#include "port_list.h"

#include <QWinEventNotifier>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The registry's list of ports, watched from the event loop.
class RegistryChanges : public QWinEventNotifier
{
public:
    explicit RegistryChanges(QObject *parent)
        : QWinEventNotifier(parent)
    {
        setHandle(m_changes.event());
        // Each notification is asked for anew once it has come.
        connect(this, &QWinEventNotifier::activated, this, [this] { m_changes.watch(); });
        if (m_changes.watch())
            setEnabled(true);
    }
    ~RegistryChanges() override { setEnabled(false); } // before the event is closed

private:
    serial::PortListChanges m_changes;
};

} // namespace

PortWatcher::PortWatcher(QObject *parent)
    : QObject(parent)
{
    auto *registry = new RegistryChanges(this);
    m_settle.setSingleShot(true);
    m_settle.setInterval(100ms);
    connect(registry, &QWinEventNotifier::activated, this, &PortWatcher::noteChange);
    connect(&m_settle, &QTimer::timeout, this, &PortWatcher::portsMayHaveChanged);
}
