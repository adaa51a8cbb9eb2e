#pragma once

#include <QString>

class QWidget;

// The program draws its texts in one face, the "MS Sans Serif" that the window's description names:
// that face where the system has it, else the first present of faces with close metrics. The
// family is written into the fonts themselves, the application's default among them: under Wine
// the system's own default face is missing, and Qt fell back to a serif face for the menus.
namespace Fonts {

// The face the window's description names.
inline const QString windowFace = QStringLiteral("MS Sans Serif");

// The first of windowFace and its stand-ins that the system has; windowFace when it has none.
QString drawingFace();

// Gives the application's default texts (the menu bar, the menus, the message boxes) the drawing
// face at the system's sizes. Every widget that exists is polished again for it: call it before
// the window's widgets are made. Safe to call more than once.
void applyToApplication();

// Gives the fonts of window and of everything in it that name windowFace the drawing face. Safe
// to call more than once.
void applyTo(QWidget &window);

} // namespace Fonts
