#pragma once

#include <QString>

// The user manual (Spanish HTML), which "latasrgb --manual", the menu's "Manual del Usuario" and
// the desktop entry's action open in the user's browser (BrowserOpening). It is found from the
// program's own folder, so it is found wherever the program is installed.
namespace UserManual {

// The manual for a program in programDir: manual.html beside it (the Windows folder), the
// installed documentation (relative to the installed program) or the build tree's; empty when
// there is none.
QString find(const QString &programDir);

// Where an installed program in programDir keeps its manual, to name when none is found.
QString installedPlace(const QString &programDir);

} // namespace UserManual
