// core/settings.cpp — the settings reader: four whitespace-separated fields and an optional server word.
#include "core/settings.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/state.h"

namespace flotilla {
namespace {

// Only the start of the file is read: five words need a few dozen bytes, and the frame's thread should
// not hold a large buffer for them.
constexpr unsigned long kMaxSettingsBytes = 4096;

struct Cursor {
    const char* p;
    const char* end;
};

void SkipSpace(Cursor& c) {
    while (c.p < c.end && isspace(static_cast<unsigned char>(*c.p))) ++c.p;
}

// A word up to the next white space, cut to capacity-1 characters; the rest of a longer word is skipped
// so that the next field starts after it.
bool ReadWord(Cursor& c, char* out, size_t capacity) {
    SkipSpace(c);
    if (c.p >= c.end) return false;
    size_t n = 0;
    while (c.p < c.end && !isspace(static_cast<unsigned char>(*c.p))) {
        if (n + 1 < capacity) out[n++] = *c.p;
        ++c.p;
    }
    out[n] = '\0';
    return true;
}

// A whole number as scanf's %i reads it: optional sign, then decimal, octal with a leading 0 or
// hexadecimal with 0x. Only the number's own characters are consumed.
bool ReadInteger(Cursor& c) {
    SkipSpace(c);
    char digits[64];
    size_t n = 0;
    while (c.p + n < c.end && n + 1 < sizeof digits && !isspace(static_cast<unsigned char>(c.p[n]))) {
        digits[n] = c.p[n];
        ++n;
    }
    digits[n] = '\0';
    if (n == 0) return false;
    char* stop = nullptr;
    errno = 0;
    strtol(digits, &stop, 0);
    if (stop == digits) return false;
    c.p += stop - digits;
    return true;
}

// "host" or "host:port"; a word that does not name a usable server is ignored and the default stands.
void ApplyServerWord(const char* word) {
    char host[sizeof serverHost];
    long port = kDefaultServerPort;
    const char* colon = strrchr(word, ':');
    size_t hostLength = colon ? static_cast<size_t>(colon - word) : strlen(word);
    if (hostLength == 0 || hostLength >= sizeof host) return;
    if (colon) {
        char* stop = nullptr;
        errno = 0;
        port = strtol(colon + 1, &stop, 10);
        if (colon[1] == '\0' || *stop != '\0' || errno != 0 || port < 1 || port > 65535) return;
    }
    memcpy(host, word, hostLength);
    host[hostLength] = '\0';
    memcpy(serverHost, host, hostLength + 1);
    serverPort = static_cast<int>(port);
}

}  // namespace

void ParseSettings(const char* text, unsigned long len) {
    // A zero byte ends the text: a word holding one would make an empty or cut nickname, which every line
    // from the server then "contains".
    const char* zero = static_cast<const char*>(memchr(text, '\0', len));
    Cursor c{text, zero ? zero : text + len};
    char word[kNameLength + 1];
    serverMode = false;
    if (!ReadWord(c, word, sizeof word)) return;
    memcpy(nickname, word, sizeof word);
    if (!ReadInteger(c) || !ReadInteger(c)) return;
    if (!ReadWord(c, word, sizeof word)) return;
    serverMode = strncmp(word, "SERVER", 6) == 0;
    char server[sizeof serverHost + 8];
    if (ReadWord(c, server, sizeof server)) ApplyServerWord(server);
}

void ReadSettings(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return;
    char text[kMaxSettingsBytes];
    size_t len = fread(text, 1, sizeof text, f);
    fclose(f);
    ParseSettings(text, len);
}

}  // namespace flotilla
