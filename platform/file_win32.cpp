// platform/file_win32.cpp — opens of regular files that never wait, with CreateFileA and GetFileType (Windows).
#ifdef _WIN32
#include "platform/file.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

namespace flotilla {
namespace {

FILE* Fail(FileOpenResult why, FileOpenResult* result) {
    if (result) *result = why;
    return nullptr;
}

}  // namespace

FILE* OpenRegularFile(const char* path, FileOpenMode mode, FileOpenResult* result) {
    if (!path) return Fail(kFileFailed, result);
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(kFileNotRegular, result);
    bool reading = mode == kFileRead;
    // Pipes and devices open without waiting; the type test below turns them away. No truncation before
    // the type is known.
    HANDLE h = CreateFileA(path, reading ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           reading ? OPEN_EXISTING : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return Fail(missing && reading ? kFileMissing : kFileFailed, result);
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return Fail(kFileNotRegular, result);
    }
    if (mode == kFileTruncate && !SetEndOfFile(h)) {
        CloseHandle(h);
        return Fail(kFileFailed, result);
    }
    int flags = reading ? (_O_RDONLY | _O_BINARY) : mode == kFileAppend ? (_O_WRONLY | _O_APPEND | _O_TEXT)
                                                                          : (_O_WRONLY | _O_TEXT);
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
    if (fd < 0) {
        CloseHandle(h);
        return Fail(kFileFailed, result);
    }
    FILE* f = _fdopen(fd, reading ? "rb" : mode == kFileAppend ? "a" : "w");
    if (!f) {
        _close(fd);  // closes the handle too
        return Fail(kFileFailed, result);
    }
    if (result) *result = kFileOpened;
    return f;
}

}  // namespace flotilla

#endif
