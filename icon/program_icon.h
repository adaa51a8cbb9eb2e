#pragma once

#include <QIcon>

// The programs' icon, the LED can, for their windows: the sizes rendered from icon/latasrgb.svg
// when the program was built, loaded when a size is first asked for.
namespace ProgramIcon {

QIcon icon();

} // namespace ProgramIcon
