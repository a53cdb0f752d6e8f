// hostprog/vec3.h — the few vector operations the orbit and rendezvous arithmetic needs.
#pragma once

#include <cmath>

#include "host/hostapi.h"

namespace hostprog {

inline VECTOR3 operator+(const VECTOR3& a, const VECTOR3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline VECTOR3 operator-(const VECTOR3& a, const VECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline VECTOR3 operator*(const VECTOR3& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
// Lets a scalar stand on either side of the vector.
inline VECTOR3 operator*(double k, const VECTOR3& a) { return a * k; }
inline double Dot(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed: Cross((1,0,0),(0,1,0)) gives (0·0−0·1, 0·0−1·0, 1·1−0·0) = (0,0,1).
inline VECTOR3 Cross(const VECTOR3& a, const VECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Euclidean length, the square root of Dot(a,a); the zero vector gives 0.
inline double Norm(const VECTOR3& a) { return std::sqrt(Dot(a, a)); }

}  // namespace hostprog
