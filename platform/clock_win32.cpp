// platform/clock_win32.cpp — the calendar clock on Windows (the system time as a FILETIME).
#ifdef _WIN32

#include <windows.h>

#include "platform/clock.h"

namespace flotilla {

namespace {
// FILETIME counts 100 ns intervals since 1601-01-01; this many lie before 1970-01-01.
constexpr long long kEpochOffset = 116444736000000000LL;
}  // namespace

long long WallClockMs() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    long long ticks = static_cast<long long>((static_cast<unsigned long long>(now.dwHighDateTime) << 32) |
                                             now.dwLowDateTime);
    return (ticks - kEpochOffset) / 10000;
}

}  // namespace flotilla

#endif
