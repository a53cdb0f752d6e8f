// tests/windows/clock_test.cpp — the calendar clock on Windows against the C runtime's own time().
#include <time.h>

#include "check.h"
#include "platform/clock.h"

namespace {

// The FILETIME conversion must land on the same epoch and unit as time(): a wrong offset is off by
// centuries, a wrong unit by factors of ten.
void CountsMillisecondsSince1970() {
    long long before = static_cast<long long>(time(nullptr));
    long long ms = flotilla::WallClockMs();
    long long after = static_cast<long long>(time(nullptr));
    CHECK(ms >= before * 1000);
    CHECK(ms < (after + 1) * 1000);
}

}  // namespace

extern const wintest::Case kClockCases[] = {
    {"clock: counts milliseconds since 1970", CountsMillisecondsSince1970},
};
extern const int kClockCaseCount = sizeof kClockCases / sizeof kClockCases[0];
