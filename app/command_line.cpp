#include "command_line.h"

#include "main_window.h"

#include <QCoreApplication>

CommandLine::CommandLine()
    : m_port(QStringLiteral("port"),
        QStringLiteral("Starts on the serial port NAME (/dev/ttyACM0, /dev/ttyUSB0, COM3) "
                       "instead of COM1."),
        QStringLiteral("NAME"))
{
    QCoreApplication::setApplicationVersion(QStringLiteral(LATAS_VERSION));
    m_parser.setApplicationDescription(
        QStringLiteral("Drives RGB LED cans through an Arduino board on a serial port."));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOption(m_port);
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
}

void CommandLine::applyTo(MainWindow &window) const
{
    if (m_parser.isSet(m_port))
        window.setPortName(m_parser.value(m_port));
}
