// irc/peer_ping.cpp — the CTCP PING sent to every remote user every 30 s.
#include <cstring>
#include <ctime>

#include "core/state.h"
#include "irc/irc.h"
#include "irc/messages.h"
#include "telemetry/telemetry.h"

namespace flotilla {

void PingPeers() {
    for (int i = 0; i < kRemoteVessels; ++i) {
        const char* name = RemoteVesselName(i);
        if (!name || std::strcmp(name, nickname) == 0) continue;
        char line[kReplyStore];
        if (FormatPeerPing(line, sizeof line, name, static_cast<long>(std::time(nullptr)))) SendLine(line);
    }
}

}  // namespace flotilla
