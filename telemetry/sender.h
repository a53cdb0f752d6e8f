// telemetry/sender.h — the send stamp of telemetry messages, with the clock passed in for testing.
#pragma once

#include <chrono>

namespace flotilla {

// Wall-clock milliseconds: (seconds since 1970 & 0x1FFFFF) * 1000 + milliseconds of the current second.
int SendStamp(std::chrono::system_clock::time_point now);

}  // namespace flotilla
