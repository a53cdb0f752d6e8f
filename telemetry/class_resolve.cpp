// telemetry/class_resolve.cpp — class resolution: the two places the host itself opens a class's file,
// looked at directly.
//
// The host opens config\vessels\<class>.cfg, else config\<class>.cfg; a class names subfolders with
// backslashes, and letter case does not matter. Each place is tried first as spelt and in the usual letter
// cases (a direct look each, whatever the folder holds); only on a file system that tells letter case apart,
// and only when none of those is there, are the folders on the way enumerated (never the tree below them)
// for a name that differs in case alone.
#include "telemetry/class_resolve.h"

#include <stdio.h>
#include <string.h>

#include "platform/dirlist.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

constexpr const char* kFallbackClass = "deltaglider";
// The fallback as the host's installation spells its file: letter case does not matter, but this spelling is
// found by a direct look where letter case counts.
constexpr const char* kFallbackFile = "DeltaGlider";
constexpr int kPathSize = 512;
constexpr int kPartSize = kClassTargetSize;
constexpr int kSpellings = 4;
constexpr const char* kVesselFolders[] = {"Vessels", "vessels", "VESSELS"};

char Small(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Capital(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void ToSmall(const char* from, char* to, size_t size) {
    size_t i = 0;
    for (; from[i] && i + 1 < size; ++i) to[i] = Small(from[i]);
    to[i] = 0;
}

bool SameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (Small(*a) != Small(*b)) return false;
    return *a == *b;
}

// A class names a file below the configuration folder, and nothing else: no drive, no root, no way up, no
// forward slash (no entry's name holds one), no dot-folder (never entered), no empty folder name.
bool UsableClass(const char* cls) {
    if (strchr(cls, ':') || strchr(cls, '/')) return false;
    const char* part = cls;
    for (;;) {
        const char* end = strchr(part, '\\');
        if (!end) return strcmp(part, "..") != 0;
        if (end == part || part[0] == '.') return false;
        part = end + 1;
    }
}

// The usual spellings of one name: as given, small letters, capitals, a capital then small letters.
int Spellings(const char* name, char out[kSpellings][kPartSize]) {
    int n = 0;
    for (int k = 0; k < kSpellings; ++k) {
        char* s = out[n];
        size_t i = 0;
        for (; name[i] && i + 1 < static_cast<size_t>(kPartSize); ++i) {
            char c = name[i];
            s[i] = k == 0 ? c : k == 1 ? Small(c) : k == 2 ? Capital(c) : (i == 0 ? Capital(c) : Small(c));
        }
        s[i] = 0;
        bool seen = false;
        for (int j = 0; j < n; ++j) seen = seen || strcmp(out[j], s) == 0;
        if (!seen) ++n;
    }
    return n;
}

bool Join(char* to, const char* dir, const char* name) {
    int n = snprintf(to, kPathSize, "%s%c%s", dir, kPathSeparator, name);
    return n > 0 && n < kPathSize;
}

bool Fits(PathKind kind, bool last) { return last ? kind == kPathFile : kind == kPathDirectory; }

// Copies the next part of the class (up to a backslash or the end) into part, with ".cfg" after the last one;
// returns where the part after it starts, or null after the last.
const char* NextPart(const char* rest, char* part, bool* last) {
    const char* end = strchr(rest, '\\');
    *last = end == nullptr;
    size_t n = end ? static_cast<size_t>(end - rest) : strlen(rest);
    snprintf(part, kPartSize, "%.*s%s", static_cast<int>(n), rest, *last ? ".cfg" : "");
    return end ? end + 1 : nullptr;
}

// Whether the rest of the class names a file below dir. With scan set, a name found in none of its usual
// spellings is looked for in its folder's listing too. Every folder that fits is tried: on a file system that
// tells case apart, two may differ in case alone.
bool Below(const char* dir, const char* rest, bool scan) {
    char part[kPartSize];
    bool last = false;
    const char* after = NextPart(rest, part, &last);
    char path[kPathSize];
    char spelt[kSpellings][kPartSize];
    int count = Spellings(part, spelt);
    for (int k = 0; k < count; ++k) {
        if (!Join(path, dir, spelt[k]) || !Fits(KindOfPath(path), last)) continue;
        if (last || Below(path, after, scan)) return true;
    }
    if (!scan) return false;
    DirList list;
    if (!list.Open(dir)) return false;
    DirEntry entry;
    while (list.Next(entry)) {
        if (!SameIgnoringCase(entry.name, part) || !Join(path, dir, entry.name)) continue;
        if (last ? entry.isDirectory : (!entry.isDirectory || entry.name[0] == '.')) continue;
        if (last || Below(path, after, scan)) return true;
    }
    return false;
}

// The host's vessel folder under configDir, as it is spelt there; false when there is none.
bool VesselFolder(const char* configDir, char* path) {
    for (const char* name : kVesselFolders)
        if (Join(path, configDir, name) && KindOfPath(path) == kPathDirectory) return true;
    return false;
}

}  // namespace

bool BuildClassTarget(const char* cls, char* target) {
    char raw[kClassTargetSize];
    int n = snprintf(raw, sizeof raw, "config\\%s.cfg", cls);
    if (n < 0 || n >= static_cast<int>(sizeof raw)) return false;
    ToSmall(raw, target, kClassTargetSize);
    return true;
}

bool HasClassFile(const char* configDir, const char* cls) {
    char target[kClassTargetSize];
    if (!configDir || !cls || !BuildClassTarget(cls, target) || !UsableClass(cls)) return false;
    char vessels[kPathSize];
    bool haveVessels = VesselFolder(configDir, vessels);
    // The host's order; the direct looks in both places before any listing.
    for (int pass = 0; pass < (kCaseSensitivePaths ? 2 : 1); ++pass) {
        bool scan = pass == 1;
        if (haveVessels && Below(vessels, cls, scan)) return true;
        if (Below(configDir, cls, scan)) return true;
    }
    return false;
}

bool ResolveVesselClass(char* cls) {
    if (!cls) return false;
    // Nothing is cached: a configuration file added during the run counts at once.
    if (HasClassFile(kConfigDir, cls)) return true;
    memcpy(cls, kFallbackClass, strlen(kFallbackClass) + 1);
    return HasClassFile(kConfigDir, kFallbackFile);
}

}  // namespace flotilla
