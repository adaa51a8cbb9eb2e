// Process entry: the command line, the application object, the main window, the message loop
// (or, asked for, the user manual in the browser).
#include "application.h"
#include "browser_opening.h"
#include "channel_start.h"
#include "channels.h"
#include "command_line.h"
#ifdef LATAS_HAVE_OLA
#include "dmx_fixtures.h"
#endif
#include "last_board.h"
#include "main_window.h"
#include "once_log.h"
#include "program_icon.h"
#include "remote_error.h"
#include "remote_presses.h"
#include "toolkit_options.h"
#include "user_manual.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

// "--manual": 0 when the system's opener took the manual; else 1, with where the manual is (or
// would be) on standard error, so that the user can open it by hand.
int openManual()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString manual = UserManual::find(programDir);
    if (manual.isEmpty()) {
        std::fprintf(stderr, "latasrgb: the user manual is not installed (it belongs in %s)\n",
            qPrintable(QDir::toNativeSeparators(UserManual::installedPlace(programDir))));
        return 1;
    }
    BrowserOpening opening(manual);
    QObject::connect(&opening, &BrowserOpening::finished, &opening,
        [](bool opened) { QCoreApplication::exit(opened ? 0 : 1); });
    opening.start();
    if (QCoreApplication::exec() == 0)
        return 0;
    std::fprintf(stderr, "latasrgb: no browser opened the user manual; it is at %s\n",
        qPrintable(QDir::toNativeSeparators(manual)));
    return 1;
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
    if (commandLine.asksForTextOnly(arguments) || commandLine.asksForManual()) {
        // Help, version and the manual need no display: no window system is reached.
        QCoreApplication application(argc, argv);
        commandLine.process(QCoreApplication::arguments()); // help and version end here
        return openManual();
    }
    QApplication application(argc, argv);
    commandLine.process(QCoreApplication::arguments());
    QApplication::setWindowIcon(ProgramIcon::icon());
    QGuiApplication::setDesktopFileName(QStringLiteral("latasrgb"));
    // Remote control is started before the window (its values were checked with the other
    // arguments): a port in use or no MIDI system ends the program with a line on standard error
    // and exit code 2, as a wrong argument does, and no window opens.
    RemoteSettings remoteSettings;
    std::unique_ptr<RemotePresses> remote;
    try {
        remoteSettings = RemoteSettings::from(commandLine.remoteOptions());
        remote = std::make_unique<RemotePresses>(remoteSettings);
    } catch (const RemoteError &e) {
        writeToStandardError(e.message());
        return CommandLine::kUsageExitCode;
    }
    LastBoard lastBoard;
    Channels channels(Scheduler::qt(), serial::makeDevice());
    startChannels(channels, lastBoard, commandLine);
    remote->pressOn(&channels);
#ifdef LATAS_HAVE_OLA
    // Each channel follows its fixture of the universe; olad is waited for, never needed.
    std::unique_ptr<DmxFixtures> dmx;
    if (remoteSettings.dmxUniverse)
        dmx = std::make_unique<DmxFixtures>(remoteSettings, channels);
#endif
    return Application::run([&channels] { return std::make_unique<MainWindow>(channels); });
}
