// tests/windows/check.cpp — the runner: temporary case folders, failure records and the summary.
#include "check.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace wintest {
namespace {

// Folder of the running case, set by RunCases. WriteFile, ReadFile and MakeDir resolve their
// relative paths against it.
std::string caseDir;
// Reset before each case and raised by Fail; any nonzero value marks the case FAIL.
int caseFailures = 0;

// Removes a folder and everything below it (the case folders hold a few files and folders).
void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            // Skipping the "." and ".." entries keeps the recursion from descending into the
            // folder itself or its parent.
            if (name == "." || name == "..") continue;
            std::string path = dir + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                // Read-only files would make DeleteFileA fail, so their attributes are cleared
                // first.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(h, &data));
        FindClose(h);
    }
    // The folder is removed only after its contents, since RemoveDirectoryA needs it empty.
    // Failures are not reported.
    RemoveDirectoryA(dir.c_str());
}

std::string NewCaseDir(int index) {
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(sizeof temp, temp);
    // Falls back to the current folder when GetTempPathA fails (0) or reports it needs a larger
    // buffer (n >= size).
    if (n == 0 || n >= sizeof temp) snprintf(temp, sizeof temp, ".\\");
    char dir[MAX_PATH];
    // The process id and case index keep concurrent runs apart. Any leftover folder with that name
    // is removed before creating it.
    snprintf(dir, sizeof dir, "%sflotilla-wintest-%lu-%d", temp, GetCurrentProcessId(), index);
    RemoveTree(dir);
    CreateDirectoryA(dir, nullptr);
    return dir;
}

}  // namespace

void Fail(const char* file, int line, const std::string& what) {
    ++caseFailures;
    // Prints only the part after the last '/'. A path using only backslashes prints whole.
    const char* base = strrchr(file, '/');
    printf("    %s:%d: %s\n", base ? base + 1 : file, line, what.c_str());
    fflush(stdout);
}

const std::string& CaseDir() { return caseDir; }

void WriteFile(const std::string& relative, const std::string& bytes) {
    FILE* f = fopen((caseDir + "\\" + relative).c_str(), "wb");
    if (!f) {
        Fail(__FILE__, __LINE__, "cannot write " + relative);
        return;
    }
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string ReadFile(const std::string& relative) {
    FILE* f = fopen((caseDir + "\\" + relative).c_str(), "rb");
    // Returns a marker text instead of failing, so a comparison shows the file was absent.
    if (!f) return "<missing>";
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    fclose(f);
    return out;
}

void MakeDir(const std::string& relative) {
    if (!CreateDirectoryA((caseDir + "\\" + relative).c_str(), nullptr))
        Fail(__FILE__, __LINE__, "cannot make folder " + relative);
}

// Makes control and non-ASCII bytes readable. For example, "a\r\n" followed by byte 0xC3 becomes
// a\r\na\xC3 written out as escape text: "a\\r\\n\\xC3".
std::string Visible(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 32 || c >= 127) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    return out;
}

int RunCases(const Case* cases, int count, const char* only) {
    char start[MAX_PATH];
    GetCurrentDirectoryA(sizeof start, start);
    int passed = 0, failed = 0;
    for (int i = 0; i < count; ++i) {
        // only selects cases whose names contain it as a substring.
        if (only && !strstr(cases[i].name, only)) continue;
        caseDir = NewCaseDir(i);
        // Each case runs with its own folder as the current directory. The start folder is
        // restored before the tree is removed.
        SetCurrentDirectoryA(caseDir.c_str());
        caseFailures = 0;
        printf("[ RUN  ] %s\n", cases[i].name);
        fflush(stdout);
        cases[i].run();
        printf("[ %s ] %s\n", caseFailures ? "FAIL" : " OK ", cases[i].name);
        fflush(stdout);
        (caseFailures ? failed : passed) += 1;
        SetCurrentDirectoryA(start);
        RemoveTree(caseDir);
    }
    printf("%d passed, %d failed\n", passed, failed);
    fflush(stdout);
    // Returns 0 only when no case failed and at least one ran, so a filter matching nothing gives
    // 1.
    return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace wintest
