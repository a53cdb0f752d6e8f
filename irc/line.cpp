// irc/line.cpp — parsing one received IRC line: the trimmed and upper-case copies, sender, channel and text.
#include "irc/line.h"

#include <string.h>

namespace flotilla {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Both copies come from the same bytes: u keeps every byte, trailing white space included, while l
// is trimmed. For "PING :x\r" (8 bytes), u is "PING :X\r" and l is "PING :x".
bool ReadLine(IrcLine& line, const char* bytes, int length) {
    // Only up to 4095 bytes pass, so both copies keep room for their terminator.
    if (length < 0 || length >= kLineStore) return false;
    if (memchr(bytes, '\0', static_cast<size_t>(length))) return false;
    for (int i = 0; i < length; ++i) {
        char c = bytes[i];
        line.u[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    line.u[length] = '\0';
    while (length > 0 && IsWhiteSpace(bytes[length - 1])) --length;
    memcpy(line.l, bytes, static_cast<size_t>(length));
    line.l[length] = '\0';
    return true;
}

// Index 0 is skipped whatever it holds, normally the prefix colon, so ":nick!u@h ..." gives
// "nick"; output stops at 31 characters.
void TakeSender(const char* l, bool stopAtSpace, char sender[kNameStore]) {
    int n = 0;
    if (l[0] != '\0') {
        for (const char* p = l + 1; *p && *p != '!' && n < kNameStore - 1; ++p) {
            if (stopAtSpace && IsWhiteSpace(*p)) break;
            sender[n++] = *p;
        }
    }
    sender[n] = '\0';
}

void TakeChannel(const char* l, char channel[kNameStore]) {
    int n = 0;
    const char* hash = strchr(l, '#');
    if (hash) {
        // The first "#" anywhere in the line starts the channel, and only ASCII capitals are
        // lowered.
        for (const char* p = hash; *p && !IsWhiteSpace(*p) && n < kNameStore - 1; ++p)
            channel[n++] = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
    }
    channel[n] = '\0';
}

const char* TakeText(const char* l) {
    // The prefix ends at the first blank; the host part in it may hold colons (an IPv6 address).
    const char* from = l;
    if (l[0] == ':') {
        from = strchr(l, ' ');
        if (!from) return nullptr;
    }
    const char* mark = strstr(from, " :");
    // The text starts two bytes past the mark, so ":a PRIVMSG #c :hi" gives "hi"; a line ending in
    // " :" gives an empty string, not null.
    return mark ? mark + 2 : nullptr;
}

bool TakeTarget(const char* l, const char* command, char target[kNameStore]) {
    target[0] = '\0';
    const char* p = l;
    if (p[0] == ':') {
        p = strchr(p, ' ');
        if (!p) return false;
    }
    while (*p == ' ') ++p;
    size_t n = strlen(command);
    // The command must be followed by a blank, so "PRIVMSGX" never matches "PRIVMSG".
    if (strncmp(p, command, n) != 0 || p[n] != ' ') return false;
    p += n;
    while (*p == ' ') ++p;
    int k = 0;
    for (; *p && !IsWhiteSpace(*p) && k < kNameStore - 1; ++p) target[k++] = *p;
    target[k] = '\0';
    // A target cut at 31 characters is not the one the line names.
    return k > 0 && (!*p || IsWhiteSpace(*p));
}

bool IsNumeric(const char* l, const char* code) {
    if (l[0] != ':') return false;
    const char* space = strchr(l, ' ');
    if (!space) return false;
    size_t n = strlen(code);
    // The code must end at a blank or at the line's end, so ":srv 4330 x" does not count as 433.
    return strncmp(space + 1, code, n) == 0 && (space[1 + n] == ' ' || space[1 + n] == '\0');
}

}  // namespace flotilla
