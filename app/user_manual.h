#pragma once

#include <QString>

// The user manual (Spanish HTML) that "latasrgb --manual" and the desktop entry's action open in
// the user's browser. It is found from the program's own folder, so it is found wherever the
// program is installed.
namespace UserManual {

// The manual for a program in programDir: manual.html beside it (the Windows folder), the
// installed documentation (relative to the installed program) or the build tree's; empty when
// there is none.
QString find(const QString &programDir);

// Opens the manual found for a program in programDir in the browser; false, with the reason on
// the standard error, when there is none or it cannot be opened.
bool open(const QString &programDir);

} // namespace UserManual
