#include "command_line.h"

#include "remote_error.h"
#include "serial_device.h"
#include "toolkit_options.h"

#include <QCoreApplication>
#include <QFileInfo>

CommandLine::CommandLine()
    : m_port(QStringLiteral("port"),
        QStringLiteral("Starts channel 1 on the serial port NAME (/dev/ttyACM0, /dev/ttyUSB0, "
                       "COM3) instead of the last USB board or COM1; N=NAME starts channel N (1 "
                       "to 4) on it. Repeatable, one port per channel."),
        QStringLiteral("[N=]NAME"))
    , m_manual(QStringLiteral("manual"),
          QStringLiteral("Opens the user manual (in Spanish) in the web browser and exits."))
    , m_oscPort(QStringLiteral("osc-port"),
          QStringLiteral("Listens for OSC messages on UDP port N of 127.0.0.1; they press the "
                         "window's buttons (/latasrgb/preset/red, /latasrgb/activate, ...)."),
          QStringLiteral("N"))
    , m_oscBind(QStringLiteral("osc-bind"),
          QStringLiteral("Listens for OSC on the IP address ADDR (0.0.0.0: every network) "
                         "instead of 127.0.0.1: anyone who reaches it can press the buttons."),
          QStringLiteral("ADDR"))
    , m_midiIn(QStringLiteral("midi-in"),
          QStringLiteral("Takes MIDI notes from the first input port whose name contains NAME; "
                         "\"virtual\" creates the port \"LatasRGB\" (Linux)."),
          QStringLiteral("NAME"))
    , m_midiChannel(QStringLiteral("midi-channel"),
          QStringLiteral("The MIDI channel N (1-16) to take notes from; 1 unless given."),
          QStringLiteral("N"))
    , m_dmxUniverse(QStringLiteral("dmx-universe"),
          QStringLiteral("Takes DMX universe N from the OLA daemon (olad): each channel is a "
                         "fixture of 4 DMX channels (red, green, blue, mode) (Linux)."),
          QStringLiteral("N"))
    , m_dmxAddress(QStringLiteral("dmx-address"),
          QStringLiteral("Starts channel CH's fixture (1-4) at DMX address ADDR; channels 1-4 "
                         "start at 1, 5, 9 and 13 unless given. Repeatable."),
          QStringLiteral("CH=ADDR"))
{
    QCoreApplication::setApplicationVersion(QStringLiteral(LATAS_VERSION));
    m_parser.setApplicationDescription(
        QStringLiteral("Drives RGB LED cans through an Arduino board on a serial port."));
    // "-platform" is Qt's option, not the letters p, l, a...
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOption(m_port);
    m_parser.addOption(m_manual);
    m_parser.addOptions(
        {m_oscPort, m_oscBind, m_midiIn, m_midiChannel, m_dmxUniverse, m_dmxAddress});
    // Qt's own options: known here, so that the arguments can be checked before the application
    // object takes them out.
    m_parser.addOptions(toolkitOptions());
}

QString CommandLine::problemWith(const QStringList &arguments)
{
    const QString program = arguments.isEmpty() ? QStringLiteral("latasrgb")
                                                : QFileInfo(arguments.first()).fileName();
    QString problem;
    if (!m_parser.parse(arguments)) {
        problem = m_parser.errorText();
    } else if (!m_parser.positionalArguments().isEmpty()) {
        const QString stray = m_parser.positionalArguments().first();
        problem = m_parser.isSet(m_port)
            ? QStringLiteral("Unexpected argument '%1'.").arg(stray)
            : QStringLiteral("Unexpected argument '%1' (a port is given as --port %1).").arg(stray);
    } else if (problem = readPorts(); problem.isEmpty()) {
        try {
            RemoteSettings::from(remoteOptions());
        } catch (const RemoteError &e) {
            problem = e.message() + u'.';
        }
    }
    if (problem.isEmpty())
        return {};
    return QStringLiteral("%1: %2 See '%1 --help'.").arg(program, problem);
}

bool CommandLine::asksForTextOnly(const QStringList &arguments)
{
    // Errors are left to process(): Qt's own options are unknown here until the application
    // object has taken them out.
    m_parser.parse(arguments);
    return m_parser.isSet(QStringLiteral("help")) || m_parser.isSet(QStringLiteral("help-all"))
        || m_parser.isSet(QStringLiteral("version"));
}

void CommandLine::process(const QStringList &arguments)
{
    m_parser.process(arguments);
    readPorts();
}

// "NAME" is channel 1's port, "N=NAME" channel N's; the last one given for a channel counts. One
// port for two channels is refused.
QString CommandLine::readPorts()
{
    m_ports.fill(QString());
    for (const QString &value : m_parser.values(m_port)) {
        int channel = 1;
        QString name = value;
        const qsizetype equals = value.indexOf(u'=');
        bool numbered = false;
        const int number = equals > 0 ? value.left(equals).toInt(&numbered) : 0;
        if (numbered) {
            if (number < 1 || number > int(m_ports.size()))
                return QStringLiteral("--port %1: channel %2 is not one of 1 to %3.")
                    .arg(value)
                    .arg(number)
                    .arg(m_ports.size());
            channel = number;
            name = value.mid(equals + 1);
        }
        if (name.isEmpty())
            return QStringLiteral("--port %1: no port named.").arg(value);
        m_ports[std::size_t(channel - 1)] = name;
    }
    for (std::size_t channel = 0; channel < m_ports.size(); ++channel) {
        for (std::size_t other = 0; other < channel; ++other) {
            if (!m_ports[channel].isEmpty() && !m_ports[other].isEmpty()
                && serial::namesSamePort(
                    m_ports[other].toStdString(), m_ports[channel].toStdString()))
                return QStringLiteral("--port: %1 given for channels %2 and %3.")
                    .arg(m_ports[channel])
                    .arg(other + 1)
                    .arg(channel + 1);
        }
    }
    return {};
}

bool CommandLine::asksForManual() const
{
    return m_parser.isSet(m_manual);
}

QString CommandLine::port(int channel) const
{
    return m_ports[std::size_t(channel - 1)];
}

RemoteOptions CommandLine::remoteOptions() const
{
    const auto given = [this](const QCommandLineOption &option) -> std::optional<QString> {
        if (!m_parser.isSet(option))
            return std::nullopt;
        return m_parser.value(option);
    };
    return {given(m_oscPort), given(m_oscBind), given(m_midiIn), given(m_midiChannel),
        given(m_dmxUniverse), m_parser.values(m_dmxAddress)};
}
