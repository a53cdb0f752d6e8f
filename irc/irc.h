// irc/irc.h — the IRC client: the server connection, the line dispatcher and the peer ping.
#pragma once

namespace flotilla {

class FlotillaMFD;

// Begins a connection attempt and registers the nickname once connected, reporting progress on mfd; -1 when
// the attempt failed at once, 0 when the connection stands or the attempt goes on in later frames (or one
// was already under way). Nothing in it waits.
int Connect(FlotillaMFD* mfd);
// Takes an attempt under way one step further, without waiting (every frame).
void ContinueConnect();
// True while an attempt is under way (the name lookup or the connect not yet finished).
bool Connecting();
// True once the server has accepted our nickname on the standing connection (the page's title says
// "connected" only then).
bool Registered();
// True while the connection stands but the server has not welcomed the nickname yet.
bool AwaitingWelcome();
// Reads what the server has sent, without waiting, and dispatches the complete lines.
void PollSocket();
// Hands one finished line ("\n" included) to the socket; drops the connection on a failed or short send.
// Sent at once, never held back.
void SendLine(const char* text);
// Queues a line that may wait (a CTCP reply): it goes out when the pace allows, and is then shown on the
// console in white when shown is set. Dropped silently when the queue is full, when it is longer than a
// server takes, or while no connection stands.
void SendLowPriority(const char* text, bool shown);
// Sends what waits (the peer walk first, then queued lines) as far as the pace allows. PollSocket calls it.
void FlushLowPriority();
// Acts on each complete line of text (lines end with "\n"); text after the last line feed is not used.
void DispatchLines(const char* text);
// Asks the server to put us in the telemetry channel while the join is unconfirmed.
void JoinTelemetry();
// Leaves the telemetry channel so that the next join is a real one (the rejoin key).
void PartTelemetry();
// Starts a walk that sends a CTCP PING to every remote user, one line at a time as the pace allows.
void PingPeers();
// Forgets the connection's buffers and waiting lines at module start; an open socket is left as it is.
void ResetIrc();
// Unload: sends QUIT, closes the socket and stops the network worker.
void EndIrc();
// The host paused (true) or resumed (false): the network worker keeps the connection alive meanwhile.
void PauseNetwork(bool paused);

}  // namespace flotilla
