// irc/pacing.h — the pace of the module's own lines: one token bucket that every sent line draws on, and
// the few low-priority lines that wait for it.
#pragma once

namespace flotilla {

// Servers drop a client that bursts more than about ten lines or keeps up more than about one a second.
// Every line the module sends takes a token; low-priority lines go out only while one is left.
constexpr int kBurstLines = 5;           // tokens when full: the longest burst of waiting lines
constexpr double kLinesPerSecond = 1.0;  // tokens come back at this rate, up to kBurstLines
// Lines sent at once (telemetry, joins, PONGs) may run the bucket this far into debt, so that waiting lines
// hold back after them; the debt is bounded so that they go out again within a few seconds.
constexpr int kMostDebt = 5;
// Low-priority lines that may wait; more are dropped silently, as IRC clients do with CTCP replies.
constexpr int kWaitingLines = 8;
// The longest line a server takes, its line feed included; a longer one would get us disconnected.
constexpr int kMaxSentLine = 512;

// Takes a token for a line that has just gone out (SendLine).
void ChargeLine();
// A full bucket and an empty queue; the peer walk stopped. At module start and whenever a connection
// begins or ends.
void ResetPacing();

// The peer walk of PingPeers, taken one ping at a time as the pace allows: the next line in out, or false
// when the walk is done (or the line would not fit).
bool NextPeerPing(char* out, int size);
void StopPeerPing();

}  // namespace flotilla
