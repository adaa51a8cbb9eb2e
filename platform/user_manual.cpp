#include "user_manual.h"

#include <QDir>
#include <QFileInfo>

namespace UserManual {

namespace {

QString beside(const QString &programDir, const char *relative)
{
    return QDir::cleanPath(QDir(programDir).absoluteFilePath(QString::fromUtf8(relative)));
}

} // namespace

QString find(const QString &programDir)
{
    for (const char *candidate : {"manual.html", LATAS_MANUAL_FROM_BINDIR, LATAS_MANUAL_IN_BUILD}) {
        if (const QString path = beside(programDir, candidate); QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString installedPlace(const QString &programDir)
{
#ifdef Q_OS_WIN
    return beside(programDir, "manual.html");
#else
    return beside(programDir, LATAS_MANUAL_FROM_BINDIR);
#endif
}

} // namespace UserManual
