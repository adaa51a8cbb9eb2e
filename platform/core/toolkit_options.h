#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QStringList>

// Qt's documented options of every application (-platform, -style, -reverse...), hidden from the
// help. A program that checks its arguments before its application object exists, so that a
// wrong one needs no display, adds them to its parser: they are Qt's to take out later.
QList<QCommandLineOption> toolkitOptions();

// The program's arguments from main()'s, for reading them before the application object exists.
QStringList argumentsOf(int argc, char *argv[]);
