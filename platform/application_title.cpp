#include "application_title.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Application {

QString titleFromPath(const QString &executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    name.truncate(
        name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString title()
{
    static const QString cached = titleFromPath(QCoreApplication::applicationFilePath());
    return cached;
}

} // namespace Application
