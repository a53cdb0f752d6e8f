// telemetry/state_limits.cpp — the numbers a received state may carry, before and after it is placed in its frame.
#include "telemetry/state_limits.h"

#include <math.h>
#include <string.h>

namespace flotilla {

namespace {

bool AnglesWithin(const VECTOR3& v, double limit) {
    return isfinite(v.x) && isfinite(v.y) && isfinite(v.z) && fabs(v.x) <= limit && fabs(v.y) <= limit &&
           fabs(v.z) <= limit;
}

}  // namespace

bool WithinLength(const VECTOR3& v, double limit) {
    // Each component first, so that the sum of squares cannot overflow.
    if (!(fabs(v.x) <= limit && fabs(v.y) <= limit && fabs(v.z) <= limit)) return false;
    return v.x * v.x + v.y * v.y + v.z * v.z <= limit * limit;
}

bool WithinReceivedLimits(const VECTOR3& position, const VECTOR3& velocity, const VECTOR3& angularVelocity,
                          const VECTOR3& orientation) {
    return WithinLength(position, kMaxPosition) && WithinLength(velocity, kMaxSpeed) &&
           WithinLength(angularVelocity, kMaxAngularVelocity) && AnglesWithin(orientation, kMaxOrientationAngle);
}

bool WithinPlacedLimits(const VESSELSTATUS& s) {
    return WithinReceivedLimits(s.position, s.velocity, s.angularVelocity, s.orientation);
}

bool UsableReference(const char* reference, const char* sender) {
    return reference && sender && strcmp(reference, sender) != 0;
}

}  // namespace flotilla
