// irc/dispatch.h — the dispatcher's entry for one line, as the connection's receive buffer hands it over.
#pragma once

namespace flotilla {

// Acts on one received line, given without its line feed. Refused input (longer than 4095 bytes, or holding
// a zero byte) is dropped.
void DispatchLine(const char* bytes, int length);

// The server's answer to our registration, for the connection: its 001 welcome, or a refused nickname
// (433 in use, 432 erroneous; l is the whole line).
void NickAccepted();
void NickRefused(const char* l);

}  // namespace flotilla
