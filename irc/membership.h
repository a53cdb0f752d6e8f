// irc/membership.h — JOIN, PART, KICK, QUIT and NICK lines of the telemetry channel's members, ours included.
#pragma once

namespace flotilla {

// Acts on l (a received line without its line end) when it is one of those lines and concerns the telemetry
// channel or one of its members; false when it is none of them.
bool MembershipLine(const char* l);

}  // namespace flotilla
