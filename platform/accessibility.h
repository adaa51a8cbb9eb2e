#pragma once

// What a screen reader is told of the toolkit's own controls, which Qt would present as plain
// fillers: a lamp is a status indicator, a picture a graphic, and a decorative label
// (Label::isDecorative) is hidden: it reports itself invisible and reads as nothing. Names and
// descriptions stay the widgets' own (accessibleName, accessibleDescription).
namespace Accessibility {

// Installs the toolkit's interfaces with Qt's accessibility, once; each such control calls it.
void installInterfaces();

} // namespace Accessibility
