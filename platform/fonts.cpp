#include "fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace Fonts {

void installSubstitutes()
{
    static const QString face = QStringLiteral("MS Sans Serif");
    if (QFontDatabase::hasFamily(face) || !QFont::substitutes(face).isEmpty())
        return;
    QFont::insertSubstitutions(face, {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                      QStringLiteral("DejaVu Sans")});
}

} // namespace Fonts
