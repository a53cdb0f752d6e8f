// platform/file.h — opening the module's own files (settings, log) without ever waiting, regular files only.
//
// A name in the working directory may be a FIFO or a device, whose open can block until another process
// comes along; the host would then never finish starting. These opens return at once, and refuse anything
// that is not a plain file.
#pragma once

#include <stdio.h>

namespace flotilla {

enum FileOpenMode {
    kFileRead,      // read in binary, as fopen "rb"
    kFileTruncate,  // write from empty, created when missing, as fopen "w"
    kFileAppend,    // append in text mode, created when missing, as fopen "a"
};

enum FileOpenResult {
    kFileOpened,
    kFileMissing,     // no such file (read only; the write modes create it)
    kFileNotRegular,  // a FIFO, device, directory or the like: left alone
    kFileFailed,      // any other failure (rights, no space, too many open files)
};

// The opened stream, to be closed with fclose; null otherwise, with the reason in *result when result is set.
FILE* OpenRegularFile(const char* path, FileOpenMode mode, FileOpenResult* result);

}  // namespace flotilla
