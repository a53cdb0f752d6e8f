// irc/join.cpp — joining and leaving the telemetry channel.
#include "core/state.h"
#include "irc/irc.h"
#include "irc/messages.h"

namespace flotilla {

void JoinTelemetry() {
    if (!telemetryJoined) SendLine(kJoinTelemetryLine);
}

// Servers ignore a JOIN from a channel member, so a rejoin must leave first; the join step then joins
// again and the server's echo confirms it as usual.
void PartTelemetry() {
    if (connected) SendLine(kPartTelemetryLine);
}

}  // namespace flotilla
