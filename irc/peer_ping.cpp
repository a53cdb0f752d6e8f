// irc/peer_ping.cpp — the CTCP PING sent to every remote user every 30 s, walked one line at a time so that
// twenty peers do not make a burst that the server takes for a flood.
#include <string.h>

#include "core/state.h"
#include "irc/irc.h"
#include "irc/messages.h"
#include "irc/pacing.h"
#include "platform/clock.h"
#include "telemetry/advance.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

int nextRecord = kRemoteVessels;  // the record the walk looks at next; kRemoteVessels when none is under way

}  // namespace

// A new walk starts from the first record, also when the last one has not finished. What the pace allows goes
// out in this frame rather than at the next socket poll.
void PingPeers() {
    nextRecord = 0;
    FlushLowPriority();
}

void StopPeerPing() { nextRecord = kRemoteVessels; }

// Records are read as the walk reaches them, and the calendar clock as each line is made.
bool NextPeerPing(char* out, int size) {
    while (nextRecord < kRemoteVessels) {
        const char* name = RemoteVesselName(nextRecord++);
        if (!name || strcmp(name, nickname) == 0) continue;
        if (FormatPeerPing(out, size, name, static_cast<long>(WallClockMs() / 1000))) {
            PingSent(name);  // its answer measures the delay to this peer
            return true;
        }
    }
    return false;
}

}  // namespace flotilla
