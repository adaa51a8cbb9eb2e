// latasrgb-placa: the LED controller on screen. It runs the firmware's logic on a pseudo-terminal
// that LatasRGB opens like any serial port, and announces that port where LatasRGB's port dialog
// finds it.
#include "announced_ports.h"
#include "board_command_line.h"
#include "board_pty.h"
#include "board_window.h"
#include "program_icon.h"
#include "sound_input.h"
#include "termination_signals.h"
#include "toolkit_options.h"
#include "virtual_board.h"

#include <QApplication>
#include <QElapsedTimer>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("latasrgb-placa"));
    QApplication::setApplicationVersion(QStringLiteral(LATAS_VERSION));
    BoardCommandLine commandLine;
    const QStringList arguments = argumentsOf(argc, argv);
    // Checked before the application object exists: a wrong argument needs no display.
    if (const QString problem = commandLine.problemWith(arguments); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        return BoardCommandLine::kUsageExitCode;
    }
    if (commandLine.asksForTextOnly(arguments)) {
        // Help and version are printed without a display: no window system is reached.
        QCoreApplication application(argc, argv);
        commandLine.process(QCoreApplication::arguments());
    }
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Placa virtual LatasRGB"));
    QApplication::setDesktopFileName(QStringLiteral("latasrgb-placa"));
    QApplication::setWindowIcon(ProgramIcon::icon());
    commandLine.process(QCoreApplication::arguments());

    // A reader of the standard output that goes away must not end the board.
    std::signal(SIGPIPE, SIG_IGN);
    const TerminationSignals quitOnSignals([] { QCoreApplication::quit(); });

    BoardPty pty;
    if (!pty.isOpen()) {
        std::fprintf(stderr, "latasrgb-placa: no se pudo crear el pseudoterminal: %s\n",
            std::strerror(pty.error()));
        return 1;
    }
    // A board that cannot see its port being opened cannot restart then, and says so.
    const bool restarts = commandLine.restartOnOpen() && pty.watchError() == 0;
    if (commandLine.restartOnOpen() && !restarts) {
        std::fprintf(stderr,
            "latasrgb-placa: no se ve cuándo se abre el puerto (%s): no se reiniciará\n",
            std::strerror(pty.watchError()));
    }
    const serial::PortAnnouncement announcement(
        serial::announceFolder(), pty.slavePath().toStdString(), restarts);
    const QString portName = announcement.name().empty()
        ? pty.slavePath()
        : QString::fromStdString(announcement.name());

    QElapsedTimer started;
    started.start();
    VirtualBoard board(
        Scheduler::qt(), [&started] { return std::chrono::milliseconds(started.elapsed()); });
    board.setRestartOnOpen(restarts, commandLine.bootTime());
    QObject::connect(&pty, &BoardPty::received, &board, &VirtualBoard::receive);
    QObject::connect(&pty, &BoardPty::opened, &board, &VirtualBoard::portOpened);
    QObject::connect(&board, &VirtualBoard::written, &pty, &BoardPty::write);
    QObject::connect(
        &board, &VirtualBoard::codeReceived, [](std::chrono::milliseconds at, Command command) {
            std::printf("%s\n", qPrintable(codeLine(at, command)));
            std::fflush(stdout);
        });

    SoundInput sound;
    QObject::connect(&board, &VirtualBoard::listeningChanged, &sound, &SoundInput::setActive);
    QObject::connect(&sound, &SoundInput::heard, &board, &VirtualBoard::hear);

    BoardWindow window(board);
    window.setPort(portName, pty.slavePath(),
        announcement.error() ? QString::fromLocal8Bit(std::strerror(announcement.error()))
                             : QString());
    QObject::connect(&board, &VirtualBoard::listeningChanged, &window,
        [&window, &sound] { window.setMicrophone(sound.description()); });
    window.show();
    board.start();

    std::fprintf(stderr, "latasrgb-placa: puerto %s\n", qPrintable(portName));
    return application.exec();
}
