#include "channel_start.h"

#include "channels.h"
#include "com_port.h"
#include "command_line.h"
#include "last_board.h"

void startChannels(Channels &channels, LastBoard &lastBoard, const CommandLine &commandLine)
{
    for (int channel = 1; channel <= Channels::kCount; ++channel)
        lastBoard.setGivenPort(channel, commandLine.port(channel));
    for (int channel = 1; channel <= Channels::kCount; ++channel) {
        Can &can = channels.can(channel);
        if (const QString port = lastBoard.startPort(channel); !port.isEmpty())
            can.port().setPortName(port);
        QObject::connect(&can, &Can::portOpened, &can,
            [&lastBoard, channel](const QString &port) { lastBoard.portOpened(port, channel); });
    }
}
