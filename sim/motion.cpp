// sim/motion.cpp — moving the vessels each frame under their reference body's gravity and their thrust.
//
// Velocity Verlet: symplectic, so a circular orbit keeps its radius and period over many revolutions.
// Docked vessels move as one: the first of the group in creation order is integrated, with the mean of the
// members' thrust accelerations (equal masses), and the others keep their offsets and take its velocity.
#include <cmath>
#include <vector>

#include "sim/world.h"

namespace sim::detail {
namespace {

// Acceleration of one thruster group at full level, m/s^2, along a body axis (+z forward, +x right, +y up).
struct Push {
    THGROUP_TYPE group;
    VECTOR3 axis;
    double accel;
};
constexpr Push kPushes[] = {
    {THGROUP_MAIN, {0, 0, 1}, 20.0},       {THGROUP_RETRO, {0, 0, -1}, 10.0},
    {THGROUP_ATT_RIGHT, {1, 0, 0}, 1.0},   {THGROUP_ATT_LEFT, {-1, 0, 0}, 1.0},
    {THGROUP_ATT_UP, {0, 1, 0}, 1.0},      {THGROUP_ATT_DOWN, {0, -1, 0}, 1.0},
    {THGROUP_ATT_FORWARD, {0, 0, 1}, 1.0}, {THGROUP_ATT_BACK, {0, 0, -1}, 1.0},
};

VECTOR3 Add(VECTOR3 a, VECTOR3 b, double k = 1.0) { return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z}; }
double Length(VECTOR3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Body axes to the reference frame: v' = Rx(o.x) * Ry(o.y) * Rz(o.z) * v.
VECTOR3 Rotate(VECTOR3 v, VECTOR3 o) {
    double c = std::cos(o.z), s = std::sin(o.z);
    v = {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
    c = std::cos(o.y), s = std::sin(o.y);
    v = {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
    c = std::cos(o.x), s = std::sin(o.x);
    return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}

VECTOR3 ThrustAccel(const Record* r) {
    VECTOR3 body{0, 0, 0};
    for (const Push& p : kPushes) body = Add(body, p.axis, p.accel * r->thrust[p.group]);
    return Rotate(body, r->status.orientation);
}

VECTOR3 Gravity(const Body* b, VECTOR3 pos) {
    double r = Length(pos);
    return {-b->mu * pos.x / (r * r * r), -b->mu * pos.y / (r * r * r), -b->mu * pos.z / (r * r * r)};
}

// The docked group of `start`, depth first over the ports; `mark` flags the vessels already placed.
void Collect(Record* start, std::vector<Record*>& group, std::vector<Record*>& stack, uint64_t mark) {
    group.clear();
    stack.assign(1, start);
    start->moveMark = mark;
    while (!stack.empty()) {
        Record* r = stack.back();
        stack.pop_back();
        group.push_back(r);
        for (UINT i = 0; i < r->portCount; ++i) {
            Record* p = r->ports[i].partner;
            if (p && p->alive && p->moveMark != mark) {
                p->moveMark = mark;
                stack.push_back(p);
            }
        }
    }
}

void Step(const std::vector<Record*>& group, double dt) {
    Record* lead = group.front();
    bool resting = false;
    VECTOR3 thrust{0, 0, 0};
    for (Record* r : group) {
        resting = resting || r->landed;
        thrust = Add(thrust, ThrustAccel(r), 1.0 / static_cast<double>(group.size()));
    }
    VESSELSTATUS& s = lead->status;
    VECTOR3 start = s.position;
    if (!resting && Length(start) <= lead->body->radius) {
        Rest(lead);  // inside its body: it stays on the ground
        resting = true;
    }
    if (!resting) {
        VECTOR3 a0 = Add(Gravity(lead->body, s.position), thrust);
        VECTOR3 half = Add(s.velocity, a0, dt / 2);
        VECTOR3 pos = Add(s.position, half, dt);
        if (Length(pos) > lead->body->radius) {
            s.position = pos;
            s.velocity = Add(half, Add(Gravity(lead->body, pos), thrust), dt / 2);
        } else {
            Rest(lead);  // reached the surface: it lands where it stood
        }
        resting = lead->landed;
    }
    VECTOR3 moved = Add(s.position, start, -1.0);
    for (Record* r : group) {
        if (r == lead) continue;
        r->status.position = Add(r->status.position, moved);
        r->status.velocity = resting ? VECTOR3{0, 0, 0} : s.velocity;
    }
    if (resting) s.velocity = VECTOR3{0, 0, 0};
}

}  // namespace

void Move(double dt) {
    static uint64_t mark = 0;
    static std::vector<Record*> group, stack;
    ++mark;
    // Vessels are visited in creation order, so each group is led by its oldest member.
    for (Record* r : W().vessels) {
        if (r->moveMark == mark) continue;
        Collect(r, group, stack, mark);
        Step(group, dt);
    }
}

}  // namespace sim::detail
