// irc/stubs.cpp — placeholders until the IRC client lands. (to be deleted)
#include "irc/irc.h"
namespace flotilla {
int Connect(FlotillaMFD*) { return -1; }
void PollSocket() {}
void SendLine(const char*) {}
void DispatchLines(const char*) {}
void JoinTelemetry() {}
void PartTelemetry() {}
void PingPeers() {}
void ResetIrc() {}
}
