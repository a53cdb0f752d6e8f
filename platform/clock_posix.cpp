// platform/clock_posix.cpp — the calendar clock on POSIX systems (clock_gettime).
#ifndef _WIN32

#include <time.h>

#include "platform/clock.h"

namespace flotilla {

long long WallClockMs() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace flotilla

#endif
