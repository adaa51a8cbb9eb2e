#include "program_icon.h"

namespace ProgramIcon {

QIcon icon()
{
    static constexpr int sizes[] = {LATAS_ICON_SIZES};
    QIcon icon;
    for (const int size : sizes)
        icon.addFile(QStringLiteral(":/icon/%1/latasrgb.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace ProgramIcon
