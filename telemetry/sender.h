// telemetry/sender.h — the send stamp of telemetry messages, with the clock passed in for testing.
#pragma once

namespace flotilla {

// Wall-clock milliseconds: (seconds since 1970 & 0x1FFFFF) * 1000 + milliseconds of the current second,
// from the time in milliseconds since 1970 (platform/clock.h).
int SendStamp(long long unixMs);

}  // namespace flotilla
