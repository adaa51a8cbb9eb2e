/*
 * Finds the user manual by trying fixed candidate paths relative to the program's folder. open()
 * shows the first one that exists through the desktop's URL handler, and writes the reason to
 * standard error when none exists or nothing opens it.
 */
#include "user_manual.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

namespace UserManual {

QString find(const QString &programDir)
{
    const QDir dir(programDir);
    // The first existing file wins, so manual.html beside the program comes before the installed
    // and build-tree copies.
    for (const char *candidate : {"manual.html", LATAS_MANUAL_FROM_BINDIR, LATAS_MANUAL_IN_BUILD}) {
        // cleanPath folds any ".." segments in the relative candidates.
        const QString path = QDir::cleanPath(dir.absoluteFilePath(QString::fromUtf8(candidate)));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

bool open(const QString &programDir)
{
    const QString path = find(programDir);
    if (path.isEmpty()) {
        std::fprintf(stderr, "latasrgb: the user manual is not installed beside %s\n",
            qPrintable(QDir::toNativeSeparators(programDir)));
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        std::fprintf(stderr, "latasrgb: no browser could open %s\n",
            qPrintable(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

} // namespace UserManual
