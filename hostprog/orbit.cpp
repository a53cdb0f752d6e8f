// hostprog/orbit.cpp — orbit frame, attitude angles and Kepler propagation (f and g functions).
#include "hostprog/orbit.h"

#include <algorithm>
#include <cmath>

#include "hostprog/vec3.h"

namespace hostprog {

OrbitFrame FrameOf(const VECTOR3& pos, const VECTOR3& vel) {
    OrbitFrame f;
    double r = Norm(pos);
    VECTOR3 h = Cross(pos, vel);
    double hn = Norm(h);
    // Below a millimetre per second across the radius there is no orbit plane to speak of.
    if (!(r > 0) || !(hn > r * 1e-3) || !std::isfinite(hn)) return f;
    f.valid = true;
    f.radial = pos * (1 / r);
    f.normal = h * (1 / hn);
    f.along = Cross(f.normal, f.radial);
    f.rate = hn / (r * r);
    return f;
}

VECTOR3 Turn(const VECTOR3& v, const VECTOR3& o) {
    double c = std::cos(o.z), s = std::sin(o.z);
    VECTOR3 a{c * v.x - s * v.y, s * v.x + c * v.y, v.z};
    c = std::cos(o.y), s = std::sin(o.y);
    a = {c * a.x + s * a.z, a.y, -s * a.x + c * a.z};
    c = std::cos(o.x), s = std::sin(o.x);
    return {a.x, c * a.y - s * a.z, s * a.y + c * a.z};
}

// With M = Rx(a) Ry(b) Rz(c), whose columns are the turned body axes: M02 = sin b, M00 = cos b cos c,
// M01 = -cos b sin c, M12 = -sin a cos b, M22 = cos a cos b.
VECTOR3 AnglesFor(const VECTOR3& right, const VECTOR3& up, const VECTOR3& forward) {
    double m00 = right.x, m01 = up.x, m02 = forward.x;
    double m11 = up.y, m12 = forward.y, m21 = up.z, m22 = forward.z;
    double b = std::asin(std::clamp(m02, -1.0, 1.0));
    if (std::fabs(m02) > 1 - 1e-12) return {std::atan2(m21, m11), b, 0.0};  // b = +-90 degrees: only a + c counts
    return {std::atan2(-m12, m22), b, std::atan2(-m01, m00)};
}

bool Propagate(double mu, double radius, VECTOR3& pos, VECTOR3& vel, double dt) {
    const double r0 = Norm(pos), v2 = Dot(vel, vel);
    if (!(mu > 0) || !(r0 > 0) || !std::isfinite(dt)) return false;
    const double energy = v2 / 2 - mu / r0;
    if (!(energy < 0)) return false;  // escaping or parabolic: no orbit to go round
    const double a = -mu / (2 * energy);
    const double sigma = Dot(pos, vel) / std::sqrt(mu * a);  // e sin E0
    const double ecosE = 1 - r0 / a;
    const double e = std::sqrt(sigma * sigma + ecosE * ecosE);
    if (a * (1 - e) <= radius) return false;  // it would meet the ground
    const double n = std::sqrt(mu / (a * a * a)), period = 2 * M_PI / n;
    double t = std::fmod(dt, period);  // whole turns change nothing
    if (t < 0) t += period;
    // Kepler's equation in the change of eccentric anomaly x: n t = x - ecosE sin x + sigma (1 - cos x).
    const double m = n * t;
    double x = m;
    for (int i = 0; i < 50; ++i) {
        double f = x - ecosE * std::sin(x) + sigma * (1 - std::cos(x)) - m;
        double d = 1 - ecosE * std::cos(x) + sigma * std::sin(x);
        double step = f / d;
        x -= step;
        if (std::fabs(step) < 1e-14) break;
    }
    const double s = std::sin(x), c = std::cos(x);
    const double fr = 1 - a / r0 * (1 - c), g = t - (x - s) / n;
    const VECTOR3 p = fr * pos + g * vel;
    const double r = Norm(p);
    const double fdot = -std::sqrt(mu * a) / (r * r0) * s, gdot = 1 - a / r * (1 - c);
    vel = fdot * pos + gdot * vel;
    pos = p;
    return true;
}

}  // namespace hostprog
