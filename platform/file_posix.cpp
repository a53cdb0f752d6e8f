// platform/file_posix.cpp — non-blocking opens of regular files with open(O_NONBLOCK) and fstat (not Windows).
#ifndef _WIN32
#include "platform/file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace flotilla {
namespace {

FILE* Fail(FileOpenResult why, FileOpenResult* result) {
    if (result) *result = why;
    return nullptr;
}

}  // namespace

FILE* OpenRegularFile(const char* path, FileOpenMode mode, FileOpenResult* result) {
    if (!path) return Fail(kFileFailed, result);
    // O_NONBLOCK: opening a FIFO returns at once (for writing, with ENXIO when nobody reads it) instead of
    // waiting for the other end. No O_TRUNC: what the name stands for is only known after the open.
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    flags |= mode == kFileRead ? O_RDONLY : (O_WRONLY | O_CREAT);
    if (mode == kFileAppend) flags |= O_APPEND;
    int fd = open(path, flags, 0666);
    if (fd < 0) {
        if (errno == ENOENT && mode == kFileRead) return Fail(kFileMissing, result);
        return Fail(errno == ENXIO || errno == EISDIR ? kFileNotRegular : kFileFailed, result);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return Fail(kFileFailed, result);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return Fail(kFileNotRegular, result);
    }
    if (mode == kFileTruncate && ftruncate(fd, 0) != 0) {
        close(fd);
        return Fail(kFileFailed, result);
    }
    FILE* f = fdopen(fd, mode == kFileRead ? "rb" : mode == kFileAppend ? "a" : "w");
    if (!f) {
        close(fd);
        return Fail(kFileFailed, result);
    }
    if (result) *result = kFileOpened;
    return f;
}

}  // namespace flotilla

#endif
