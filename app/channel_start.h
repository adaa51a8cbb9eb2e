#pragma once

class Channels;
class CommandLine;
class LastBoard;

// The channels' start as the program makes it: each channel on the port the command line gives
// it, else on its remembered board where that is plugged in; from then on each USB board that
// opens on a channel is remembered for it. The last board must outlive the channels.
void startChannels(Channels &channels, LastBoard &lastBoard, const CommandLine &commandLine);
