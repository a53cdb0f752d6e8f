// irc/line.h — one received IRC line, parsed once into the pieces the dispatcher's rules look at.
#pragma once

namespace flotilla {

constexpr int kLineStore = 4096;  // a line of up to 4095 bytes and its terminator
constexpr int kNameStore = 32;    // sender and channel: 31 characters and a terminator

struct IrcLine {
    char l[kLineStore];  // the line without its line feed and trailing white space
    char u[kLineStore];  // upper-case copy of the line, taken before the trailing white space went
};

// Fills line from length bytes (no line feed). False for input that is refused: longer than 4095 bytes,
// or holding a zero byte, which no IRC line may carry.
bool ReadLine(IrcLine& line, const char* bytes, int length);

// The sender: up to 31 characters after the line's first character, up to the first "!" and, when
// stopAtSpace is set, up to the first white space.
void TakeSender(const char* l, bool stopAtSpace, char sender[kNameStore]);
// The channel: up to 31 characters in lower case from the first "#" up to the first white space;
// empty when the line holds no "#".
void TakeChannel(const char* l, char channel[kNameStore]);
// The text: the trailing parameter, everything after the first " :" behind the prefix (when the line has one),
// or null when there is none.
const char* TakeText(const char* l);
// The target of a command: for ":prefix PRIVMSG #chan :text" and command "PRIVMSG", "#chan". False when the
// line's command is another, or its target is missing or longer than 31 characters.
bool TakeTarget(const char* l, const char* command, char target[kNameStore]);
// True when the line comes from a server numeric reply with the given three-digit code
// (":server 433 ...").
bool IsNumeric(const char* l, const char* code);

bool IsWhiteSpace(char c);

}  // namespace flotilla
