#pragma once

#include "application_title.h"

#include <functional>
#include <memory>

class QWidget;

// The application object of the toolkit: the run of the main window with its start-up failure
// handling, and the end of the program on request; its title is in application_title.h.
namespace Application {

// Creates the main window, shows it and runs the message loop until the program is told to
// end. An error while doing so is shown in the default error box with the text the guard gives
// a handler's (ErrorBox::failureOf) and ends the program. SIGTERM, SIGINT and SIGHUP end it as
// terminate() does. Always returns 0, the process's exit code.
int run(const std::function<std::unique_ptr<QWidget>()> &createMainForm);

// Asks the message loop to end once the running handler has returned; no tick runs after it.
void terminate();
bool terminated();

} // namespace Application
