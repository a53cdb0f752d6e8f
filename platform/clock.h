// platform/clock.h — the calendar clock: milliseconds since 1970-01-01 00:00 UTC.
#pragma once

namespace flotilla {

// The system's wall clock (it may step when the user or a time service sets it).
long long WallClockMs();

}  // namespace flotilla
