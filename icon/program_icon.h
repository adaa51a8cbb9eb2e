#pragma once

#include <QIcon>

// The programs' icon, the LED can, for their windows: the sizes of a title bar and a task bar
// (16 to 64 px), rendered from icon/latasrgb.svg when the program was built.
namespace ProgramIcon {

QIcon icon();

} // namespace ProgramIcon
