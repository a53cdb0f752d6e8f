// telemetry/class_resolve.cpp — class resolution: a path-guided search of the configuration tree.
//
// A match is an entry whose small-letter path, built with backslashes below "config", equals the target.
// Every path below a directory starts with that directory's path and a backslash, so only directories whose
// small-letter name followed by a backslash begins the rest of the target can hold a match; the search
// enumerates those alone. On a file system that tells letter case apart several entries of one directory
// may share a small-letter name, so every entry is looked at and each fitting one is a candidate.
#include "telemetry/class_resolve.h"

#include <stdio.h>
#include <string.h>

#include "platform/dirlist.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

constexpr const char* kConfigDir = "config";
constexpr const char* kFallbackClass = "deltaglider";
constexpr int kPrefixLength = 7;  // "config\"
constexpr int kEntryNameSize = 128;
constexpr int kPathSize = 512;

void ToSmall(const char* from, char* to, size_t size) {
    size_t i = 0;
    for (; from[i] && i + 1 < size; ++i) {
        char c = from[i];
        to[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    to[i] = 0;
}

// rest: the part of the target below dir. Names too long for an entry store cannot match a target that fits.
bool Search(const char* dir, const char* rest) {
    DirList list;
    if (!list.Open(dir)) return false;
    DirEntry entry;
    while (list.Next(entry)) {
        if (strlen(entry.name) >= static_cast<size_t>(kEntryNameSize)) continue;
        char lower[kEntryNameSize];
        ToSmall(entry.name, lower, sizeof lower);
        if (!entry.isDirectory || lower[0] == '.') {
            if (strcmp(lower, rest) == 0) return true;
            continue;
        }
        size_t n = strlen(lower);
        if (strncmp(lower, rest, n) != 0 || rest[n] != '\\') continue;
        char sub[kPathSize];
        int len = snprintf(sub, sizeof sub, "%s%c%s", dir, kPathSeparator, entry.name);
        if (len < 0 || len >= static_cast<int>(sizeof sub)) continue;
        if (Search(sub, rest + n + 1)) return true;
    }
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
    if (!configDir || !cls || !BuildClassTarget(cls, target)) return false;
    return Search(configDir, target + kPrefixLength);
}

void ResolveVesselClass(char* cls) {
    if (!cls) return;
    // Nothing is cached: a configuration file added during the run counts at once.
    if (!HasClassFile(kConfigDir, cls)) memcpy(cls, kFallbackClass, strlen(kFallbackClass) + 1);
}

}  // namespace flotilla
