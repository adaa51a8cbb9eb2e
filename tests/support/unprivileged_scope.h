#pragma once

#include <QtGlobal>

#include <sys/types.h>
#include <unistd.h>

// Takes the rights of an ordinary user (nobody) while it lives, when the test runs as root,
// whom a file's mode does not stop.
class UnprivilegedScope
{
public:
    static constexpr uid_t kNobody = 65534;

    UnprivilegedScope()
        : m_wasRoot(::geteuid() == 0)
    {
        if (m_wasRoot && ::seteuid(kNobody) != 0)
            qFatal("seteuid(nobody) failed");
    }
    ~UnprivilegedScope()
    {
        if (m_wasRoot && ::seteuid(0) != 0)
            qFatal("seteuid(0) failed");
    }
    UnprivilegedScope(const UnprivilegedScope &) = delete;
    UnprivilegedScope &operator=(const UnprivilegedScope &) = delete;

private:
    bool m_wasRoot;
};
