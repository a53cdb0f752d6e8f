// telemetry/state_limits.h — the numbers a received state may carry, before and after it is placed in its frame.
#pragma once

#include "host/hostapi.h"

namespace flotilla {

// Largest accepted magnitudes of a position (far beyond the planets) and a velocity. A copy placed further
// out could never be measured again, so each of its sender's messages would force a send from us.
constexpr double kMaxPosition = 1e13;  // m
constexpr double kMaxSpeed = 1e6;      // m/s
// No vessel turns faster than this (about 16 turns a second); the host integrates any larger rate into noise.
constexpr double kMaxAngularVelocity = 100.0;  // rad/s, length of the vector
// The host's orientation angles lie within half a turn; a peer's, read back from its own host, within a few.
constexpr double kMaxOrientationAngle = 4.0 * 3.14159265358979323846;  // rad, each angle

// The vector's length is at most limit (and it is finite).
bool WithinLength(const VECTOR3& v, double limit);

// The four vectors of a state as received (position and velocity being differences in a relative message).
bool WithinReceivedLimits(const VECTOR3& position, const VECTOR3& velocity, const VECTOR3& angularVelocity,
                          const VECTOR3& orientation);
// The state as it is about to go to the host: its frame's position and velocity added in.
bool WithinPlacedLimits(const VESSELSTATUS& state);

// A relative state may not be measured from the sender's own copy: each message would move that copy by its
// differences once more, and a few dozen of them walk it out of any limit.
bool UsableReference(const char* reference, const char* sender);

}  // namespace flotilla
