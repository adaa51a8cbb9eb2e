#include "board_command_line.h"

#include "toolkit_options.h"
#include "virtual_board.h"

#include <QFileInfo>

BoardCommandLine::BoardCommandLine()
    : m_restartOnOpen(QStringLiteral("restart-on-open"),
        QStringLiteral("Se reinicia cada vez que un programa abre su puerto, como un Arduino Uno: "
                       "durante el arranque pierde lo que recibe; luego saluda y lee códigos."))
    , m_bootMs(QStringLiteral("boot-ms"),
          QStringLiteral("Con --restart-on-open, el tiempo del cargador de arranque en ms "
                         "(%1, el de un Uno, si no se da).")
              .arg(VirtualBoard::kUnoBootTime.count()),
          QStringLiteral("N"))
{
    m_parser.setApplicationDescription(QStringLiteral(
        "Placa virtual LatasRGB: el controlador de LED en pantalla, en un pseudoterminal que "
        "LatasRGB abre como puerto serie.\nCada código recibido sale por la salida estándar "
        "como «<ms> <código>»."));
    // "-platform" is Qt's option, not the letters p, l, a...
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOptions({m_restartOnOpen, m_bootMs});
    // Qt's own options: known here, so that the arguments can be checked before the application
    // object takes them out.
    m_parser.addOptions(toolkitOptions());
}

QString BoardCommandLine::problemWith(const QStringList &arguments)
{
    const QString program = arguments.isEmpty() ? QStringLiteral("latasrgb-placa")
                                                : QFileInfo(arguments.first()).fileName();
    QString problem;
    if (!m_parser.parse(arguments)) {
        problem = m_parser.errorText();
    } else if (!m_parser.positionalArguments().isEmpty()) {
        problem = QStringLiteral("Unexpected argument '%1'.")
                      .arg(m_parser.positionalArguments().first());
    } else if (m_parser.isSet(m_bootMs)) {
        bool number = false;
        const int ms = m_parser.value(m_bootMs).toInt(&number);
        if (!number || ms < 0 || ms > kLongestBootTime.count()) {
            problem = QStringLiteral("--boot-ms takes a number of milliseconds from 0 to %1, "
                                     "not '%2'.")
                          .arg(kLongestBootTime.count())
                          .arg(m_parser.value(m_bootMs));
        } else if (!m_parser.isSet(m_restartOnOpen)) {
            problem = QStringLiteral("--boot-ms is the time of a restart: it needs "
                                     "--restart-on-open.");
        }
    }
    if (problem.isEmpty())
        return {};
    return QStringLiteral("%1: %2 See '%1 --help'.").arg(program, problem);
}

bool BoardCommandLine::asksForTextOnly(const QStringList &arguments)
{
    m_parser.parse(arguments);
    return m_parser.isSet(QStringLiteral("help")) || m_parser.isSet(QStringLiteral("help-all"))
        || m_parser.isSet(QStringLiteral("version"));
}

void BoardCommandLine::process(const QStringList &arguments)
{
    m_parser.process(arguments);
}

bool BoardCommandLine::restartOnOpen() const
{
    return m_parser.isSet(m_restartOnOpen);
}

std::chrono::milliseconds BoardCommandLine::bootTime() const
{
    if (!m_parser.isSet(m_bootMs))
        return VirtualBoard::kUnoBootTime;
    return std::chrono::milliseconds(m_parser.value(m_bootMs).toInt());
}
