// Process entry: the application object, the main window, the message loop.
#include "main_window.h"
#include "application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    return Application::run([] { return std::make_unique<MainWindow>(); });
}
