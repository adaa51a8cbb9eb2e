/*
 * Starts the settle wait only when none runs, so later changes add no delay.
 */
#include "port_watcher.h"

void PortWatcher::noteChange()
{
    if (!m_settle.isActive())
        m_settle.start();
}
