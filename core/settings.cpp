// core/settings.cpp — the settings reader: four whitespace-separated fields and an optional server word.
#include "core/settings.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/state.h"
#include "mfd/console.h"
#include "platform/dirlist.h"
#include "platform/file.h"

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

// Characters in the word at the cursor (after white space), however long it is.
size_t WordLength(Cursor c) {
    SkipSpace(c);
    const char* start = c.p;
    while (c.p < c.end && !isspace(static_cast<unsigned char>(*c.p))) ++c.p;
    return static_cast<size_t>(c.p - start);
}

char notes[kSettingsNotes][kSettingsNoteSize];
int noteCount = 0;

void Note(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

void Note(const char* format, ...) {
    if (noteCount >= kSettingsNotes) return;
    va_list args;
    va_start(args, format);
    vsnprintf(notes[noteCount++], kSettingsNoteSize, format, args);
    va_end(args);
}

// Editors on Windows may put a UTF-8 byte-order mark in front of the text; it is no part of the nickname.
void SkipByteOrderMark(Cursor& c) {
    if (c.end - c.p >= 3 && memcmp(c.p, "\xEF\xBB\xBF", 3) == 0) {
        c.p += 3;
        Note("netMFD.ini: UTF-8 byte-order mark at the start skipped.");
    }
}

// The rest of the word at the cursor, for a note: at most 40 characters.
void PeekWord(const Cursor& c, char* out, size_t capacity) {
    Cursor probe = c;
    if (!ReadWord(probe, out, capacity)) out[0] = '\0';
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

void IgnoreServerWord(const char* word, const char* why) {
    Note("netMFD.ini: server word '%.60s' ignored: %s; using %s:%d.", word, why, kDefaultServerHost,
         kDefaultServerPort);
}

// "host" or "host:port"; a word that does not name a usable server is ignored and the default stands.
void ApplyServerWord(const char* word) {
    char host[sizeof serverHost];
    long port = kDefaultServerPort;
    const char* colon = strrchr(word, ':');
    size_t hostLength = colon ? static_cast<size_t>(colon - word) : strlen(word);
    if (hostLength == 0) return IgnoreServerWord(word, "no host name before the colon");
    if (hostLength >= sizeof host) return IgnoreServerWord(word, "the host name is longer than 255 characters");
    if (colon) {
        char* stop = nullptr;
        errno = 0;
        port = strtol(colon + 1, &stop, 10);
        if (colon[1] == '\0' || *stop != '\0' || errno != 0 || port < 1 || port > 65535)
            return IgnoreServerWord(word, "the port must be a number from 1 to 65535");
    }
    memcpy(host, word, hostLength);
    host[hostLength] = '\0';
    memcpy(serverHost, host, hostLength + 1);
    serverPort = static_cast<int>(port);
}

// Fields 2 and 3; a word there that is no whole number ends the reading, and the user learns what that cost.
bool ReadNumberField(Cursor& c) {
    if (ReadInteger(c)) return true;
    char word[41];
    PeekWord(c, word, sizeof word);
    if (word[0])
        Note("netMFD.ini: '%s' is not a whole number, so the words after it are ignored (client mode, "
             "server %s:%d).", word, kDefaultServerHost, kDefaultServerPort);
    return false;
}

bool StartsWithServerInAnyCase(const char* word) {
    for (int i = 0; i < 6; ++i)
        if (toupper(static_cast<unsigned char>(word[i])) != "SERVER"[i]) return false;
    return true;
}

void ReadModeWord(const char* word) {
    serverMode = strncmp(word, "SERVER", 6) == 0;
    if (!serverMode && StartsWithServerInAnyCase(word))
        Note("netMFD.ini: mode word '%s' is not SERVER in capitals: client mode.", word);
}

// A name a user may have given the settings file by mistake: "netMFD" in any letter case, then nothing or
// a dot and anything (netMFD.ini.txt, the name Notepad gives it while Windows hides known extensions;
// netmfd.txt; netMFD.ini.ini), other than the right name itself.
bool IsNearSettingsName(const char* name) {
    static const char kStem[] = "netmfd";
    for (size_t i = 0; i < sizeof kStem - 1; ++i)
        if (tolower(static_cast<unsigned char>(name[i])) != kStem[i]) return false;
    const char* rest = name + sizeof kStem - 1;
    return (rest[0] == '\0' || rest[0] == '.') && strcmp(name, kSettingsFile) != 0;
}

void SayWrappedAtStart(char* text) {
    WrapAtBlanks(text);
    SayAtStart(kWhite, "%s", text);
}

// Near names in the working directory, each said once; the number said.
int SayNearSettingsNames() {
    constexpr int kMostNames = 3;
    int said = 0;
    DirList dir;
    DirEntry entry;
    if (!dir.Open(".")) return 0;
    while (said < kMostNames && dir.Next(entry)) {
        if (entry.isDirectory || !IsNearSettingsName(entry.name)) continue;
        char line[kDirNameSize + 96];
        snprintf(line, sizeof line, "found %s: rename it to %s and restart", entry.name, kSettingsFile);
        SayWrappedAtStart(line);
        ++said;
    }
    return said;
}

}  // namespace

void SaySettingsMissing() {
    if (SayNearSettingsNames() > 0) return;
    char folder[kDirNameSize];
    if (!WorkingDirectory(folder, sizeof folder)) snprintf(folder, sizeof folder, "%s", "the working folder");
    char line[kDirNameSize + sizeof serverHost + kNameLength + 128];
    snprintf(line, sizeof line, "no %s in %s: flying as %s on %s:%d; write one (see INSTALL.txt) and restart",
             kSettingsFile, folder, nickname, serverHost, serverPort);
    SayWrappedAtStart(line);
}

void ParseSettings(const char* text, unsigned long len) {
    // A zero byte ends the text: a word holding one would make an empty or cut nickname, which every line
    // from the server then "contains".
    const char* zero = static_cast<const char*>(memchr(text, '\0', len));
    Cursor c{text, zero ? zero : text + len};
    char word[kNameLength + 1];
    noteCount = 0;
    serverMode = false;
    SkipByteOrderMark(c);
    size_t nickLength = WordLength(c);
    if (!ReadWord(c, word, sizeof word)) return;
    memcpy(nickname, word, sizeof word);
    if (nickLength > kNameLength)
        Note("netMFD.ini: the nickname is longer than %d characters; cut to %s.", kNameLength, nickname);
    if (!ReadNumberField(c) || !ReadNumberField(c)) return;
    if (!ReadWord(c, word, sizeof word)) return;
    ReadModeWord(word);
    char server[sizeof serverHost + 8];
    if (ReadWord(c, server, sizeof server)) ApplyServerWord(server);
    char extra[41];
    if (ReadWord(c, extra, sizeof extra))
        Note("netMFD.ini: '%s' and what follows it ignored: only five words are read.", extra);
}

int SettingsNoteCount() { return noteCount; }

const char* SettingsNote(int index) { return index >= 0 && index < noteCount ? notes[index] : ""; }

void ReadSettings(const char* path) {
    // Never waits: a FIFO or device here would otherwise hold the host's start-up for ever.
    FileOpenResult why = kFileOpened;
    FILE* f = OpenRegularFile(path, kFileRead, &why);
    if (!f) {
        if (why == kFileNotRegular) SayAtStart(kWhite, "%s is not a regular file", path);
        if (why == kFileMissing) SaySettingsMissing();
        return;
    }
    // Static, not on the stack: a frame over one page needs a stack probe, which the Windows build of the
    // module neither has nor may import. Read once, at load.
    static char text[kMaxSettingsBytes];
    size_t len = fread(text, 1, sizeof text, f);
    fclose(f);
    ParseSettings(text, len);
}

}  // namespace flotilla
