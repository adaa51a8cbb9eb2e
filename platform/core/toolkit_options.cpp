#include "toolkit_options.h"

namespace {

// Those that take a value, and switches.
constexpr const char *kToolkitOptionsWithValue[] = {"style", "stylesheet", "qmljsdebugger",
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "display", "geometry", "dialogs", "fontengine"};
constexpr const char *kToolkitSwitches[] = {"widgetcount", "reverse"};

} // namespace

QList<QCommandLineOption> toolkitOptions()
{
    QList<QCommandLineOption> options;
    for (const char *name : kToolkitOptionsWithValue)
        options.append(QCommandLineOption(QString::fromLatin1(name), QString(), "value"));
    for (const char *name : kToolkitSwitches)
        options.append(QCommandLineOption(QString::fromLatin1(name), QString()));
    for (QCommandLineOption &option : options)
        option.setFlags(QCommandLineOption::HiddenFromHelp);
    return options;
}

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}
