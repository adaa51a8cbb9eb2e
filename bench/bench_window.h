#pragma once

#include "button.h"

#include <QWidget>

#include <cstdio>
#include <cstdlib>

// A button of the window as a user finds it: by its name, never through the window's members.
inline Button *buttonNamed(QWidget &window, const char *name)
{
    auto *button = window.findChild<Button *>(QLatin1String(name));
    if (!button) {
        std::fprintf(stderr, "the window has no button %s\n", name);
        std::exit(1);
    }
    return button;
}
