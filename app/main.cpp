// Process entry: the application object, the main window, the message loop.
#include "Unit1.h"
#include "application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    return Application::run([] { return std::make_unique<TForm1>(); });
}
