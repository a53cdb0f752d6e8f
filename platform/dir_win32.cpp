// platform/dir_win32.cpp — directory enumeration with FindFirstFileA/FindNextFileA (Windows).
#ifdef _WIN32
#include "platform/dirlist.h"

#include <windows.h>

#include <stdio.h>

namespace flotilla {
namespace {

// Shared by Open, which keeps the first match in first_, and by Next for every later one; only the
// directory attribute bit decides isDirectory.
void Fill(DirEntry& entry, const WIN32_FIND_DATAA& data) {
    snprintf(entry.name, sizeof entry.name, "%s", data.cFileName);
    entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool WorkingDirectory(char* out, unsigned long size) {
    if (size == 0) return false;
    DWORD n = GetCurrentDirectoryA(size, out);
    // On success GetCurrentDirectoryA returns the length without the terminator, but when out is
    // too small it returns the size needed including it, so only 0 < n < size is success: for size
    // 10 and an 11-character path it returns 12.
    if (n > 0 && n < size) return true;
    out[0] = '\0';
    return false;
}

PathKind KindOfPath(const char* path) {
    DWORD a = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    if (a == INVALID_FILE_ATTRIBUTES) return kPathMissing;
    return (a & FILE_ATTRIBUTE_DIRECTORY) ? kPathDirectory : kPathFile;
}

bool DirList::Open(const char* dir) {
    Close();
    char pattern[MAX_PATH];
    // The "*.*" pattern matches every entry; "C:\data" becomes "C:\data\*.*", and a pattern too
    // long for MAX_PATH is refused.
    int n = snprintf(pattern, sizeof pattern, "%s\\*.*", dir);
    if (n < 0 || n >= static_cast<int>(sizeof pattern)) return false;
    // Since the pattern fit in MAX_PATH, dir is shorter than the 512-byte dir_, so this copy is
    // never cut.
    snprintf(dir_, sizeof dir_, "%s", dir);
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = h;
    // FindFirstFileA delivers the first entry together with the handle; buffering it lets Next
    // hand out every entry, the first included, in the same way.
    Fill(first_, data);
    haveFirst_ = true;
    return true;
}

bool DirList::Next(DirEntry& entry) {
    if (!handle_) return false;
    if (haveFirst_) {
        entry = first_;
        haveFirst_ = false;
        return true;
    }
    WIN32_FIND_DATAA data;
    // FindNextFileA fails both at the end of the listing and on an error; either ends the
    // enumeration.
    if (!FindNextFileA(static_cast<HANDLE>(handle_), &data)) return false;
    Fill(entry, data);
    return true;
}

void DirList::Close() {
    if (handle_) FindClose(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    // Clearing haveFirst_ keeps a buffered first entry from an earlier Open from coming out of
    // Next after Close.
    haveFirst_ = false;
}

}  // namespace flotilla
#endif
