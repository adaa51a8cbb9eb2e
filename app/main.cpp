// Process entry: the command line, the application object, the main window, the message loop
// (or, asked for, the user manual in the browser).
#include "application.h"
#include "command_line.h"
#include "last_board.h"
#include "main_window.h"
#include "once_log.h"
#include "program_icon.h"
#include "remote_error.h"
#include "remote_presses.h"
#include "user_manual.h"

#include <QApplication>

#include <cstdio>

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
    const QStringList arguments = argumentsOf(argc, argv);
    // Checked before the application object exists: a wrong argument needs no display.
    if (const QString problem = commandLine.problemWith(arguments); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        return CommandLine::kUsageExitCode;
    }
    if (commandLine.asksForTextOnly(arguments)) {
        // Help and version are printed without a display: no window system is reached.
        QCoreApplication application(argc, argv);
        commandLine.process(QCoreApplication::arguments());
    }
    QApplication application(argc, argv);
    commandLine.process(QCoreApplication::arguments());
    if (commandLine.asksForManual())
        return UserManual::open(QCoreApplication::applicationDirPath()) ? 0 : 1;
    QApplication::setWindowIcon(ProgramIcon::icon());
    QGuiApplication::setDesktopFileName(QStringLiteral("latasrgb"));
    // Remote control is started before the window (its values were checked with the other
    // arguments): a port in use or no MIDI system ends the program with a line on standard error
    // and exit code 2, as a wrong argument does, and no window opens.
    std::unique_ptr<RemotePresses> remote;
    try {
        remote = std::make_unique<RemotePresses>(RemoteSettings::from(commandLine.remoteOptions()));
    } catch (const RemoteError &e) {
        writeToStandardError(e.message());
        return CommandLine::kUsageExitCode;
    }
    LastBoard lastBoard(commandLine.port());
    return Application::run([&lastBoard, &remote] {
        auto window = std::make_unique<MainWindow>();
        if (const QString port = lastBoard.startPort(); !port.isEmpty())
            window->setPortName(port);
        QObject::connect(window.get(), &MainWindow::portOpened, window.get(),
            [&lastBoard](const QString &port) { lastBoard.portOpened(port); });
        remote->pressOn(window.get());
        return window;
    });
}
