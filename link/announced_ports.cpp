#include "announced_ports.h"

#include "port_list.h"

#include <algorithm>
#include <cstdlib>

#ifdef __linux__
#include "serial_device_posix.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace serial {

#ifdef __linux__

namespace {

constexpr char kLinkPrefix[] = "placa-";
constexpr char kFlagsSuffix[] = ".flags";
constexpr char kRestartOnOpenFlag[] = "restart-on-open";
constexpr char kPtyFolder[] = "/dev/pts/";
constexpr std::size_t kLongestFlags = 4096;

using Dir = std::unique_ptr<DIR, int (*)(DIR *)>;

bool allDigits(const std::string &text)
{
    return !text.empty() && text.size() <= 10
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A folder of this user that nobody else may write in (so nobody else can plant a link).
bool isPrivateFolder(const struct stat &info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string readLink(const std::string &path)
{
    char target[256];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
        return {};
    return std::string(target, static_cast<std::size_t>(length));
}

// "/dev/pts/<n>", a pseudo-terminal slave of this user, which exists only while its master is
// open.
bool isOpenPtySlaveOfUser(const std::string &target)
{
    const std::string folder = kPtyFolder;
    if (target.compare(0, folder.size(), folder) != 0 || !allDigits(target.substr(folder.size())))
        return false;
    struct stat info
    {
    };
    return ::stat(target.c_str(), &info) == 0 && isPseudoTerminalSlave(info)
        && info.st_uid == ::geteuid();
}

// Whether the process has the file open. The slave's number is given to a new terminal once its
// board is gone, so the slave's existence alone does not show that the board still runs.
bool processHolds(const std::string &pid, const std::string &path)
{
    const std::string fdFolder = "/proc/" + pid + "/fd";
    Dir dir(::opendir(fdFolder.c_str()), ::closedir);
    if (!dir)
        return false;
    while (const dirent *entry = ::readdir(dir.get())) {
        if (allDigits(entry->d_name) && readLink(fdFolder + "/" + entry->d_name) == path)
            return true;
    }
    return false;
}

// Whether the flags beside a board's link hold the word. Read only from a regular file of the
// user (a FIFO planted there would hang an open that waits for its writer).
bool hasFlag(const std::string &linkPath, const std::string &word)
{
    const std::string path = linkPath + kFlagsSuffix;
    const int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return false;
    std::string text;
    struct stat info
    {
    };
    if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
        char buffer[kLongestFlags];
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        if (count > 0)
            text.assign(buffer, static_cast<std::size_t>(count));
    }
    ::close(file);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, word) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Writes a board's flags, one word a line, into a new file only its user may read. On failure
// errno says why and no file is left.
bool writeFlags(const std::string &path, const std::string &words)
{
    const int file
        = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    const bool written
        = ::write(file, words.data(), words.size()) == static_cast<ssize_t>(words.size());
    const int writeError = errno;
    const bool closed = ::close(file) == 0;
    if (written && closed)
        return true;
    const int error = written ? errno : writeError;
    ::unlink(path.c_str());
    errno = error;
    return false;
}

// Whether the name is the link of a live board of this user.
bool isLiveAnnouncedPort(const std::string &portName)
{
    const std::string folder = announceFolder();
    const std::string prefix = folder + "/" + kLinkPrefix;
    if (portName.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::vector<std::string> live = listAnnouncedPorts(folder);
    return std::find(live.begin(), live.end(), portName) != live.end();
}

} // namespace

bool announcedPortRestartsOnOpen(const std::string &portName)
{
    return isLiveAnnouncedPort(portName) && hasFlag(portName, kRestartOnOpenFlag);
}

std::string describeAnnouncedPort(const std::string &portName)
{
    if (!isLiveAnnouncedPort(portName))
        return {};
    return virtualBoardTitle(readLink(portName));
}

std::string announceFolder()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/latasrgb";
    return "/tmp/latasrgb-" + std::to_string(::geteuid());
}

std::vector<std::string> listAnnouncedPorts(const std::string &folder)
{
    std::vector<std::string> ports;
    struct stat folderInfo
    {
    };
    if (::lstat(folder.c_str(), &folderInfo) != 0 || !isPrivateFolder(folderInfo))
        return ports;
    Dir dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return ports;
    const std::string prefix = kLinkPrefix;
    while (const dirent *entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string pid = name.substr(prefix.size());
        const std::string path = folder + "/" + name;
        struct stat linkInfo
        {
        };
        if (!allDigits(pid) || ::lstat(path.c_str(), &linkInfo) != 0 || !S_ISLNK(linkInfo.st_mode)
            || linkInfo.st_uid != ::geteuid()) {
            continue;
        }
        const std::string target = readLink(path);
        if (isOpenPtySlaveOfUser(target) && processHolds(pid, target))
            ports.push_back(path);
    }
    std::sort(ports.begin(), ports.end());
    return ports;
}

PortAnnouncement::PortAnnouncement(
    const std::string &folder, const std::string &slavePath, bool restartsOnOpen)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        m_error = errno;
        return;
    }
    struct stat info
    {
    };
    if (::lstat(folder.c_str(), &info) != 0) {
        m_error = errno;
        return;
    }
    if (!isPrivateFolder(info)) {
        m_error = EPERM;
        return;
    }
    const std::string name = folder + "/" + kLinkPrefix + std::to_string(::getpid());
    const std::string flagsName = name + kFlagsSuffix;
    // Left by an earlier process that had this id and was killed.
    ::unlink(name.c_str());
    ::unlink(flagsName.c_str());
    if (restartsOnOpen) {
        if (!writeFlags(flagsName, std::string(kRestartOnOpenFlag) + "\n")) {
            m_error = errno;
            return;
        }
        m_flagsName = flagsName;
    }
    if (::symlink(slavePath.c_str(), name.c_str()) != 0) {
        m_error = errno;
        if (!m_flagsName.empty())
            ::unlink(m_flagsName.c_str());
        m_flagsName.clear();
        return;
    }
    m_name = name;
}

PortAnnouncement::~PortAnnouncement()
{
    if (!m_name.empty())
        ::unlink(m_name.c_str());
    if (!m_flagsName.empty())
        ::unlink(m_flagsName.c_str());
}

#else

std::string describeAnnouncedPort(const std::string &)
{
    return {};
}

std::string announceFolder()
{
    return {};
}

std::vector<std::string> listAnnouncedPorts(const std::string &)
{
    return {};
}

bool announcedPortRestartsOnOpen(const std::string &)
{
    return false;
}

#endif

std::string virtualBoardTitle(const std::string &slavePath)
{
    return "Placa virtual LatasRGB (" + slavePath + ")";
}

std::vector<PortEntry> listPortsWithAnnounced()
{
    std::vector<PortEntry> ports = listPorts();
    for (const std::string &port : listAnnouncedPorts(announceFolder())) {
        PortEntry entry {port, describeAnnouncedPort(port)};
        entry.restartsOnOpen = announcedPortRestartsOnOpen(port);
        ports.push_back(std::move(entry));
    }
    return ports;
}

} // namespace serial
