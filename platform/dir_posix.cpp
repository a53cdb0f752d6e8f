// platform/dir_posix.cpp — directory enumeration with opendir/readdir (everything but Windows).
#ifndef _WIN32
#include "platform/dirlist.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

namespace flotilla {

// Size zero returns false without writing, as there is no room even for the terminator; when
// getcwd fails, for instance because the path is longer than size, out is emptied so the caller
// never shows a half-written path.
bool WorkingDirectory(char* out, unsigned long size) {
    if (size == 0) return false;
    if (getcwd(out, size)) return true;
    out[0] = '\0';
    return false;
}

PathKind KindOfPath(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return kPathMissing;
    return S_ISDIR(st.st_mode) ? kPathDirectory : kPathFile;
}

// Close comes first, so opening again releases the earlier enumeration; dir_ is filled before
// opendir because the stat fallback in Next joins names onto it, and a dir that would not fit dir_
// whole is refused rather than cut.
bool DirList::Open(const char* dir) {
    Close();
    int n = snprintf(dir_, sizeof dir_, "%s", dir);
    if (n < 0 || n >= static_cast<int>(sizeof dir_)) return false;
    handle_ = opendir(dir);
    return handle_ != nullptr;
}

bool DirList::Next(DirEntry& entry) {
    if (!handle_) return false;
    // readdir answers null both at the end and on an error; either ends the enumeration.
    struct dirent* d = readdir(static_cast<DIR*>(handle_));
    if (!d) return false;
    snprintf(entry.name, sizeof entry.name, "%s", d->d_name);
    // Some file systems leave d_type unknown; links are followed, as Windows reports a linked directory as one.
    if (d->d_type == DT_DIR) {
        entry.isDirectory = true;
    } else if (d->d_type == DT_UNKNOWN || d->d_type == DT_LNK) {
        char path[1024];
        struct stat st;
        int n = snprintf(path, sizeof path, "%s/%s", dir_, d->d_name);
        // A joined path that would not fit, or a failing stat such as on a dangling link, counts
        // as not a directory; for dir_ "/data" and name "logs" the path is "/data/logs".
        entry.isDirectory = n > 0 && n < static_cast<int>(sizeof path) && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
    } else {
        entry.isDirectory = false;
    }
    return true;
}

void DirList::Close() {
    if (handle_) closedir(static_cast<DIR*>(handle_));
    handle_ = nullptr;
    haveFirst_ = false;
}

}  // namespace flotilla
#endif
