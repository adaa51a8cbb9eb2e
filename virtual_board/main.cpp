// latasrgb-placa: the LED controller on screen. It runs the firmware's logic on a pseudo-terminal
// that LatasRGB opens like any serial port, and announces that port where LatasRGB's port dialog
// finds it.
#include "announced_ports.h"
#include "board_pty.h"
#include "board_window.h"
#include "program_icon.h"
#include "sound_input.h"
#include "termination_signals.h"
#include "virtual_board.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("latasrgb-placa"));
    QApplication::setApplicationDisplayName(QStringLiteral("Placa virtual LatasRGB"));
    QApplication::setApplicationVersion(QStringLiteral(LATAS_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("latasrgb-placa"));
    QApplication::setWindowIcon(ProgramIcon::icon());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Placa virtual LatasRGB: el controlador de LED en pantalla, en un pseudoterminal que "
        "LatasRGB abre como puerto serie.\nCada código recibido sale por la salida estándar "
        "como «<ms> <código>»."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(application);

    // A reader of the standard output that goes away must not end the board.
    std::signal(SIGPIPE, SIG_IGN);
    const TerminationSignals quitOnSignals([] { QCoreApplication::quit(); });

    BoardPty pty;
    if (!pty.isOpen()) {
        std::fprintf(stderr, "latasrgb-placa: no se pudo crear el pseudoterminal: %s\n",
            std::strerror(pty.error()));
        return 1;
    }
    const serial::PortAnnouncement announcement(
        serial::announceFolder(), pty.slavePath().toStdString());
    const QString portName = announcement.name().empty()
        ? pty.slavePath()
        : QString::fromStdString(announcement.name());

    QElapsedTimer started;
    started.start();
    VirtualBoard board(
        Scheduler::qt(), [&started] { return std::chrono::milliseconds(started.elapsed()); });
    QObject::connect(&pty, &BoardPty::received, &board, &VirtualBoard::receive);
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

    std::fprintf(stderr, "latasrgb-placa: puerto %s\n", qPrintable(portName));
    return application.exec();
}
