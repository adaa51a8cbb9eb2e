// One start of a program up to its window on screen, for the start-up benchmark: prints the
// monotonic time at which the window was first exposed and the resident memory then, and quits.
// Built twice: as LatasRGB's window, and (BARE_WINDOW) as a bare Qt main window with a menu bar.
#ifndef BARE_WINDOW
#include "channel_start.h"
#include "channels.h"
#include "command_line.h"
#include "last_board.h"
#include "main_window.h"
#include "program_icon.h"
#endif

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QWindow>

#include <cstdio>
#include <ctime>

namespace {

long residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

class FirstExpose : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            timespec now {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf(
                "shown %lld rss %ld\n", now.tv_sec * 1000000000LL + now.tv_nsec, residentKiB());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
#ifdef BARE_WINDOW
    QMainWindow window;
    QMenu *file = window.menuBar()->addMenu("&Archivo");
    file->addAction("&Salir");
    window.menuBar()->addAction("&Manual del Usuario");
    window.menuBar()->addAction("&Teoria");
    window.menuBar()->addAction("A&cerca de...");
    window.resize(964, 529);
#else
    // As the program does: its icon, and each channel's port from the last USB boards.
    QApplication::setWindowIcon(ProgramIcon::icon());
    CommandLine commandLine;
    commandLine.process(QCoreApplication::arguments());
    LastBoard lastBoard;
    Channels channels(Scheduler::qt(), serial::makeDevice());
    startChannels(channels, lastBoard, commandLine);
    MainWindow window(channels);
#endif
    window.show();
    FirstExpose watcher;
    window.windowHandle()->installEventFilter(&watcher);
    return QApplication::exec();
}
