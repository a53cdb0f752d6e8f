// hostprog/orbit.h — two-body orbit arithmetic: the local orbit frame, attitude angles that follow it, and
// moving a state along its orbit to another time.
#pragma once

#include "host/hostapi.h"

namespace hostprog {

// The orbit frame of a vessel at pos, vel (relative to its body): radial points away from the body, normal
// along the orbit's angular momentum, along = normal x radial (the direction of motion on a circular
// orbit). rate is the angular rate of the radius vector, |r x v| / r^2, in rad/s.
struct OrbitFrame {
    bool valid = false;  // false at rest or moving straight up or down: no orbit to speak of
    VECTOR3 radial{0, 0, 0}, along{0, 0, 0}, normal{0, 0, 0};
    double rate = 0;
};
OrbitFrame FrameOf(const VECTOR3& pos, const VECTOR3& vel);

// The host's orientation angles o (a body axis v points along Rx(o.x) * Ry(o.y) * Rz(o.z) * v) that turn the
// body's +x, +y and +z axes onto right, up and forward, which must be orthonormal and right-handed.
VECTOR3 AnglesFor(const VECTOR3& right, const VECTOR3& up, const VECTOR3& forward);
// A body axis turned by orientation angles o, as the host turns thrust.
VECTOR3 Turn(const VECTOR3& v, const VECTOR3& o);

// Moves pos, vel (relative to a body of gravitational parameter mu) dt seconds along their orbit, forward or
// back. Only closed orbits that stay clear of the body (periapsis above radius) move; false leaves the state
// as it was.
bool Propagate(double mu, double radius, VECTOR3& pos, VECTOR3& vel, double dt);

}  // namespace hostprog
