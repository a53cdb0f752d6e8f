// tests/windows/check.h — a small test runner for the Windows platform tests: a table of named cases, checks
// that report and carry on, and a summary line "N passed, N failed".
//
// These tests are built with the mingw-w64 compilers and run under wine, where no GoogleTest is at hand.
#pragma once

#include <string>

namespace wintest {

struct Case {
    const char* name;
    void (*run)();
};

// Records one failed check of the running case (with where it is and what it compared).
void Fail(const char* file, int line, const std::string& what);
// Runs every case in order, each in a fresh temporary working directory; prints each failure, then
// "N passed, N failed". Returns the process exit code: 0 when all passed.
int RunCases(const Case* cases, int count, const char* only);

// The running case's own working directory (a fresh folder under the system's temporary folder).
const std::string& CaseDir();
// Writes bytes to a file below the case directory (binary: line ends as given).
void WriteFile(const std::string& relative, const std::string& bytes);
// The whole file as bytes, or "<missing>".
std::string ReadFile(const std::string& relative);
void MakeDir(const std::string& relative);

// Shows control bytes as escapes, so that a CR missing from a line end is visible in a failure.
std::string Visible(const std::string& bytes);

}  // namespace wintest

#define CHECK(cond)                                                   \
    do {                                                              \
        if (!(cond)) ::wintest::Fail(__FILE__, __LINE__, #cond);      \
    } while (0)

// Compares two values that convert to std::string or long long; shows both on failure.
#define CHECK_EQ_STR(got, want)                                                                      \
    do {                                                                                             \
        std::string g_ = (got), w_ = (want);                                                         \
        if (g_ != w_)                                                                                \
            ::wintest::Fail(__FILE__, __LINE__,                                                      \
                            std::string(#got) + ": got \"" + ::wintest::Visible(g_) + "\", want \"" + \
                                ::wintest::Visible(w_) + "\"");                                      \
    } while (0)

#define CHECK_EQ_INT(got, want)                                                                       \
    do {                                                                                              \
        long long g_ = (got), w_ = (want);                                                            \
        if (g_ != w_)                                                                                 \
            ::wintest::Fail(__FILE__, __LINE__,                                                       \
                            std::string(#got) + ": got " + std::to_string(g_) + ", want " + std::to_string(w_)); \
    } while (0)
