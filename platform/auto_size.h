#pragma once

class QMainWindow;
class QWidget;

// A main window that keeps its client area fitted to its visible controls: the bounding box of
// the visible controls placed directly on the client area, moved to its top-left corner when it
// does not start there, becomes the client area's size, and the window keeps that size (no
// border drag changes it). Hidden controls do not count.
namespace AutoSize {
void fit(QMainWindow &window, QWidget &clientArea);
}
