// tests/support/config_walk.h — the literal depth-first walk of the configuration tree, kept as the reference
// that the module's path-guided class search is checked and measured against. Header-only; needs the module's
// platform/dir_*.cpp (IN_PROCESS tests and the benchmarks link them).
#pragma once

#include <cstdio>
#include <cstring>

#include "platform/dirlist.h"

namespace testsupport {

// Every entry of every directory is visited in the file system's order: a file is compared with the target by
// its small-letter path; a directory whose name begins with "." is passed over (a folder is no class file:
// the host cannot open it), every other directory is entered. The path
// that is compared uses the small-letter names and backslashes; the path that is opened uses the real names.
class ConfigWalk {
public:
    // True when the tree under configDir (standing for "config") holds the file of cls.
    bool Find(const char* configDir, const char* cls) {
        char raw[128];
        int n = snprintf(raw, sizeof raw, "config\\%s.cfg", cls);
        if (n < 0 || n >= static_cast<int>(sizeof raw)) return false;
        Small(raw, target_, sizeof target_);
        found_ = false;
        Scan(configDir, "config");
        return found_;
    }

private:
    static void Small(const char* from, char* to, size_t size) {
        size_t i = 0;
        for (; from[i] && i + 1 < size; ++i) {
            char c = from[i];
            to[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        to[i] = 0;
    }

    void Scan(const char* realDir, const char* dir) {
        char pattern[260];
        int p = snprintf(pattern, sizeof pattern, "%s\\*.*", dir);
        if (p < 0 || p >= static_cast<int>(sizeof pattern)) return;
        flotilla::DirList list;
        if (!list.Open(realDir)) return;
        flotilla::DirEntry entry;
        while (list.Next(entry)) {
            if (found_) break;
            if (strlen(entry.name) >= 128) continue;
            char name[128];
            Small(entry.name, name, sizeof name);
            char path[512];
            int n = snprintf(path, sizeof path, "%s\\%s", dir, name);
            if (n < 0 || n >= static_cast<int>(sizeof path)) continue;
            if (!entry.isDirectory) {
                if (strcmp(path, target_) == 0) found_ = true;
                continue;
            }
            if (name[0] == '.') continue;
            char realPath[1024];
            n = snprintf(realPath, sizeof realPath, "%s%c%s", realDir, flotilla::kPathSeparator, entry.name);
            if (n < 0 || n >= static_cast<int>(sizeof realPath)) continue;
            Scan(realPath, path);
        }
    }

    char target_[128];
    bool found_ = false;
};

}  // namespace testsupport
