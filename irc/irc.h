// irc/irc.h — the IRC client: the server connection, the line dispatcher and the peer ping.
#pragma once

namespace flotilla {

class FlotillaMFD;

// Opens the connection and registers the nickname, reporting progress on mfd; 0 on success, -1 on failure.
int Connect(FlotillaMFD* mfd);
// Reads what the server has sent, without waiting, and dispatches the complete lines.
void PollSocket();
// Hands one finished line ("\n" included) to the socket; drops the connection on a failed or short send.
void SendLine(const char* text);
// Acts on each complete line of text (lines end with "\n"); text after the last line feed is not used.
void DispatchLines(const char* text);
// Asks the server to put us in the telemetry channel while the join is unconfirmed.
void JoinTelemetry();
// Leaves the telemetry channel so that the next join is a real one (the rejoin key).
void PartTelemetry();
// Sends a CTCP PING to every remote user.
void PingPeers();
// Forgets the connection's buffers at module start; an open socket is left as it is.
void ResetIrc();

}  // namespace flotilla
