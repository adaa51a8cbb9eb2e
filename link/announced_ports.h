#pragma once

#include "port_list.h"

#include <string>
#include <vector>

// Ports that virtual boards announce. A running virtual board holds a pseudo-terminal and puts a
// symbolic link to its slave, named "placa-<process id>", in a folder that only its user can
// reach; the port dialog offers these links next to the system's serial ports. Beside the link,
// a board may describe itself in "placa-<process id>.flags", one word a line: "restart-on-open"
// when it restarts each time its port is opened, as an Uno does. Words it does not know are left
// to newer readers; a board without the file (an older one) has none of them, and a reader that
// knows no such file skips it (its name carries no bare process id). Linux only: elsewhere the
// folder is empty and nothing is announced. Plain C++, no Qt.
namespace serial {

// $XDG_RUNTIME_DIR/latasrgb, or /tmp/latasrgb-<uid> when that variable is unset or not absolute.
std::string announceFolder();

// The links in the folder that stand for a live board of this user, sorted. A link counts when
// the folder belongs to the user and nobody else may write in it, the link belongs to the user,
// its name carries a process id, it points straight at a pseudo-terminal slave under /dev/pts
// that belongs to the user, and that process holds the slave open. A stale link (its board
// gone, its slave closed or given to another terminal since) or a planted one is left out.
// Never fails: a missing or unreadable folder lists nothing.
std::vector<std::string> listAnnouncedPorts(const std::string &folder);

// The system's serial ports (listPorts) and the announced boards.
std::vector<PortEntry> listPortsWithAnnounced();

// A virtual board's title, naming the pseudo-terminal it holds: "Placa virtual LatasRGB
// (/dev/pts/3)". Its window carries it, and the port list describes its announced port by it.
std::string virtualBoardTitle(const std::string &slavePath);

// The title of the board that an announced port name stands for (see listAnnouncedPorts());
// empty for any other name.
std::string describeAnnouncedPort(const std::string &portName);

// Whether the board behind an announced port (see listAnnouncedPorts()) says that it restarts
// each time its port is opened; false for any other name, and when its file cannot be read.
bool announcedPortRestartsOnOpen(const std::string &portName);

#ifdef __linux__
// Announces a pseudo-terminal slave held by this process: makes the folder (mode 0700) when it
// is missing and puts the link in it, after the file of its flags when the board restarts on
// open, so that a reader who finds the link finds the flags too; the destructor removes both.
// When the folder belongs to another user or others may write in it, nothing is announced and
// error() says EPERM.
class PortAnnouncement
{
public:
    PortAnnouncement(
        const std::string &folder, const std::string &slavePath, bool restartsOnOpen = false);
    ~PortAnnouncement();

    PortAnnouncement(const PortAnnouncement &) = delete;
    PortAnnouncement &operator=(const PortAnnouncement &) = delete;

    // The link's path; empty when the announcement failed.
    const std::string &name() const { return m_name; }
    // 0, or the errno of the step that failed.
    int error() const { return m_error; }

private:
    std::string m_name;
    std::string m_flagsName;
    int m_error = 0;
};
#endif

} // namespace serial
