#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Sets XDG_RUNTIME_DIR for its lifetime, so that announceFolder() is the test's own.
class RuntimeFolderScope
{
public:
    explicit RuntimeFolderScope(const QString &folder)
        : m_saved(qgetenv("XDG_RUNTIME_DIR"))
        , m_wasSet(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", folder.toLocal8Bit());
    }
    ~RuntimeFolderScope()
    {
        m_wasSet ? qputenv("XDG_RUNTIME_DIR", m_saved) : qunsetenv("XDG_RUNTIME_DIR");
    }

    RuntimeFolderScope(const RuntimeFolderScope &) = delete;
    RuntimeFolderScope &operator=(const RuntimeFolderScope &) = delete;

private:
    QByteArray m_saved;
    bool m_wasSet;
};
