// platform/dirlist.h — enumeration of one directory's entries: each entry's name and whether it is a directory.
//
// Entries come in the file system's own order, "." and ".." included on both platforms (Windows lists them,
// and readdir does too). Fixed storage only: the module may enumerate inside a simulation frame.
#pragma once

namespace flotilla {

constexpr int kDirNameSize = 260;  // Windows' MAX_PATH; POSIX names are at most 255 bytes

// Separator for opening paths on this platform.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// The process's working directory, as a path for the user to read; false (and out empty) when it cannot be told.
bool WorkingDirectory(char* out, unsigned long size);

struct DirEntry {
    char name[kDirNameSize];
    bool isDirectory;
};

// What a path names: nothing (or something that cannot be reached), a directory, or anything else.
enum PathKind { kPathMissing, kPathDirectory, kPathFile };
// One look at one path, without enumerating anything. On Windows letter case does not matter.
PathKind KindOfPath(const char* path);

// True on file systems that tell letter case apart: there a name spelt otherwise than asked can only be
// found by enumerating its directory.
#ifdef _WIN32
constexpr bool kCaseSensitivePaths = false;
#else
constexpr bool kCaseSensitivePaths = true;
#endif

class DirList {
public:
    DirList() = default;
    ~DirList() { Close(); }
    DirList(const DirList&) = delete;
    DirList& operator=(const DirList&) = delete;

    // Starts the enumeration of dir; false when it does not exist, cannot be read or the path is too long.
    bool Open(const char* dir);
    // The next entry; false when there are no more.
    bool Next(DirEntry& entry);
    // Releases the enumeration; safe to call more than once.
    void Close();

private:
    void* handle_ = nullptr;
    char dir_[512] = "";     // kept for the POSIX stat fallback
    DirEntry first_{};       // FindFirstFileA hands over the first entry at once
    bool haveFirst_ = false;
};

}  // namespace flotilla
