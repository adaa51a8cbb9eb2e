#pragma once

#include <QString>

// The application's title, which captions its boxes. Apart from the application object, so that
// the error box and the notices, which that object uses, need not include it.
namespace Application {

// The executable's file name without its folder and without everything from the first "."
// on, every character after the first in lower case ("LatasRGB.exe" gives "Latasrgb").
QString title();
QString titleFromPath(const QString &executablePath);

} // namespace Application
