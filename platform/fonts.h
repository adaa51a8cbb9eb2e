#pragma once

// The window's fonts name "MS Sans Serif"; where that face is missing, a face with close metrics
// stands in for it. Safe to call more than once.
namespace Fonts {
void installSubstitutes();
}
