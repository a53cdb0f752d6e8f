// irc/messages.h — the lines the module sends, each built whole as one line ending in a line feed.
#pragma once

namespace flotilla {

constexpr int kReplyStore = 1024;  // CTCP replies and pings: 1023 characters and a terminator

constexpr const char* kUserLine = "USER Orbiteer X X FlotillaMFD\n";
constexpr const char* kJoinTelemetryLine = "JOIN #Telemetry\n";
constexpr const char* kPartTelemetryLine = "PART #Telemetry\n";

// Every builder returns false, leaving nothing to send, when the line would not fit whole, would be longer
// than IRC's 512 bytes (line feed included), or when text it copies from elsewhere holds a line break: one
// reply is one line, always.
bool FormatNick(char* out, int size, const char* nick);
// "PONG :arg\n" for the server's "PING :arg" (l without its line end).
bool FormatPong(char* out, int size, const char* pingLine);
// "NOTICE sender :\x01PING arg\n", arg being everything after "PING " in the request (its closing \x01 too).
bool FormatCtcpPingReply(char* out, int size, const char* sender, const char* argument);
// "PRIVMSG name :\x01PING stamp\x01\n".
bool FormatPeerPing(char* out, int size, const char* name, long stamp);

// The argument of a CTCP PING request or reply: what follows the first "PING " in l, or null.
const char* CtcpPingArgument(const char* l);

}  // namespace flotilla
