// Process entry: the command line, the application object, the main window, the message loop.
#include "application.h"
#include "command_line.h"
#include "main_window.h"
#include "program_icon.h"

#include <QApplication>

namespace {

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    CommandLine commandLine;
    if (commandLine.asksForTextOnly(argumentsOf(argc, argv))) {
        // Help and version are printed without a display: no window system is reached.
        QCoreApplication application(argc, argv);
        commandLine.process(QCoreApplication::arguments());
    }
    QApplication application(argc, argv);
    commandLine.process(QCoreApplication::arguments());
    QApplication::setWindowIcon(ProgramIcon::icon());
    QGuiApplication::setDesktopFileName(QStringLiteral("latasrgb"));
    return Application::run([&commandLine] {
        auto window = std::make_unique<MainWindow>();
        commandLine.applyTo(*window);
        return window;
    });
}
