// irc/messages.cpp — building the lines the module sends; received text only ever goes in as an argument.
#include "irc/messages.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace flotilla {

namespace {

bool HasLineBreak(const char* text) { return strpbrk(text, "\r\n") != nullptr; }

// Formats one whole line; false when it was cut (a cut line would lose its line feed and run into the next).
bool FormatWhole(char* out, int size, const char* format, ...) {
    if (!out || size <= 0) return false;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(out, static_cast<size_t>(size), format, args);
    va_end(args);
    if (n < 0 || n >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace

bool FormatNick(char* out, int size, const char* nick) {
    if (HasLineBreak(nick)) return false;
    return FormatWhole(out, size, "NICK %s\n", nick);
}

bool FormatPong(char* out, int size, const char* pingLine) {
    if (strncmp(pingLine, "PING", 4) != 0 || HasLineBreak(pingLine)) return false;
    return FormatWhole(out, size, "PONG%s\n", pingLine + 4);
}

bool FormatCtcpPingReply(char* out, int size, const char* sender, const char* argument) {
    if (HasLineBreak(sender) || HasLineBreak(argument)) return false;
    return FormatWhole(out, size, "NOTICE %s :\x01PING %s\n", sender, argument);
}

bool FormatPeerPing(char* out, int size, const char* name, long stamp) {
    if (HasLineBreak(name)) return false;
    return FormatWhole(out, size, "PRIVMSG %s :\x01PING %ld\x01\n", name, stamp);
}

const char* CtcpPingArgument(const char* l) {
    const char* ping = strstr(l, "PING ");
    return ping ? ping + 5 : nullptr;
}

}  // namespace flotilla
