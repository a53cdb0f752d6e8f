// hostprog/flight_controls.cpp — thrust steps and pulses, focus cycling, docking to the nearest vessel when close and slow.
#include "hostprog/flight_controls.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace hostprog {

namespace {

// Returns a null handle when the host has no focus interface; every action below turns that null
// into the "No focus vessel" text.
OBJHANDLE Focus() {
    VESSEL* v = oapiGetFocusInterface();
    return v ? v->GetHandle() : nullptr;
}

// Gives "?" for a null handle or one without a vessel interface, so a status line always has a
// name to show.
std::string Name(OBJHANDLE h) {
    VESSEL* v = h ? oapiGetVesselInterface(h) : nullptr;
    return v ? v->GetName() : "?";
}

// Returns the first port whose DockingStatus is zero, or -1 when every port is taken or there are
// none. For example, with ports 0 and 2 docked out of three it returns 1.
int FreePort(VESSEL* v) {
    for (UINT p = 0; p < v->DockCount(); ++p)
        if (!v->DockingStatus(p)) return static_cast<int>(p);
    return -1;
}

// True when any occupied port of v holds other; NearestUndocked uses it to pass over vessels
// already attached to the focus vessel.
bool DockedTo(VESSEL* v, OBJHANDLE other) {
    for (UINT p = 0; p < v->DockCount(); ++p)
        if (v->DockingStatus(p) && v->GetDockStatus(v->GetDockHandle(p)) == other) return true;
    return false;
}

VECTOR3 Minus(const VECTOR3& a, const VECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Length(const VECTOR3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// The nearest vessel around the same body that is not docked to the focus vessel already.
OBJHANDLE NearestUndocked(OBJHANDLE focus, double& distance) {
    VESSEL* fv = oapiGetVesselInterface(focus);
    VESSELSTATUS fs = sim::Status(focus);
    OBJHANDLE best = nullptr;
    // Starts at infinity so the first candidate always wins; when nothing qualifies, best stays
    // null and DockNearest reports that there is nothing to dock with.
    distance = INFINITY;
    DWORD n = oapiGetVesselCount();
    for (DWORD i = 0; i < n; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        // Skips null handles, the focus vessel itself and anything already docked to it.
        if (!h || h == focus || DockedTo(fv, h)) continue;
        VESSELSTATUS s = sim::Status(h);
        // Only vessels with the same reference body are compared, so both positions in the
        // subtraction below are taken about that one body.
        if (s.referenceBody != fs.referenceBody) continue;
        double d = Length(Minus(s.position, fs.position));
        // The strict comparison keeps the earlier index when two vessels are equally far away.
        if (d < distance) {
            best = h;
            distance = d;
        }
    }
    return best;
}

const char* kNoFocus = "No focus vessel";

}  // namespace

const char* GroupName(THGROUP_TYPE group) {
    // Indexed by the group's enum value, so the order must follow THGROUP_TYPE's first
    // THGROUP_COUNT values.
    static const char* const names[THGROUP_COUNT] = {
        "main", "retro", "hover", "pitch up", "pitch down", "yaw left", "yaw right", "bank left",
        "bank right", "right", "left", "up", "down", "forward", "back"};
    return group >= 0 && group < THGROUP_COUNT ? names[group] : "?";
}

std::string FlightControls::StepThrust(THGROUP_TYPE group, double delta) {
    OBJHANDLE f = Focus();
    if (!f) return kNoFocus;
    VESSEL* v = oapiGetVesselInterface(f);
    // Rounds to hundredths so that repeated 0.1 steps do not drift: 0.30000000000000004 + 0.1
    // becomes exactly 0.4.
    double level = std::round((v->GetThrusterGroupLevel(group) + delta) * 100) / 100;
    sim::SetThrust(f, group, level);  // clamped by the host
    char buf[96];
    // Reads the level back after setting it, so a step past full thrust shows the clamped 100%
    // rather than the requested 110%.
    std::snprintf(buf, sizeof buf, "%s %s thrust %.0f%%", v->GetName(), GroupName(group),
                  v->GetThrusterGroupLevel(group) * 100);
    return buf;
}

std::string FlightControls::Pulse(THGROUP_TYPE group) {
    OBJHANDLE f = Focus();
    if (!f) return kNoFocus;
    // Only one firing is tracked, so a pulse on another vessel or group is zeroed first. A repeat
    // of the same key only moves the deadline.
    if (pulse_.until >= 0 && (pulse_.vessel != f || pulse_.group != group)) EndPulse();
    sim::SetThrust(f, group, 1.0);
    pulse_.vessel = f;
    pulse_.group = group;
    // Update ends the firing once host time reaches this deadline.
    pulse_.until = sim::Now() + kPulseSeconds;
    return Name(f) + " translation " + GroupName(group);
}

void FlightControls::EndPulse() {
    // Zeroes the thrust only if a pulse is running and its vessel still exists; either way the
    // record is then marked empty.
    if (pulse_.until >= 0 && oapiIsVessel(pulse_.vessel)) sim::SetThrust(pulse_.vessel, pulse_.group, 0.0);
    pulse_.until = -1;
}

void FlightControls::Update() {
    if (pulse_.until >= 0 && sim::Now() >= pulse_.until) EndPulse();
}

int FlightControls::ActivePulse() const {
    return pulse_.until >= 0 && pulse_.vessel == Focus() ? static_cast<int>(pulse_.group) : -1;
}

std::string FlightControls::CutThrust() {
    OBJHANDLE f = Focus();
    if (!f) return kNoFocus;
    // The loop below zeroes every group of the focus vessel, so the record is simply marked empty.
    pulse_.until = -1;
    for (int g = 0; g < THGROUP_COUNT; ++g) sim::SetThrust(f, static_cast<THGROUP_TYPE>(g), 0.0);
    return Name(f) + " all thrust cut";
}

std::string FlightControls::CycleFocus() {
    std::vector<std::string> names = sim::VesselNames();
    if (names.empty()) return "No vessels";
    std::string current = Name(Focus());
    size_t next = 0;
    // Picks the name after the current one and wraps around: with A, B, C and focus C it picks
    // (2+1)%3 = 0, which is A. An unknown or absent focus leaves next at 0.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == current) next = (i + 1) % names.size();
    sim::SetFocus(oapiGetVesselByName(names[next].c_str()));
    return "Focus: " + names[next] + " (V on the page tracks it)";
}

// The checks run in order: focus, nearest undocked vessel, reach, relative speed, then a free port
// on each vessel. Only when all of them pass is the host asked to dock.
std::string FlightControls::DockNearest() {
    OBJHANDLE f = Focus();
    if (!f) return kNoFocus;
    double d = 0;
    OBJHANDLE other = NearestUndocked(f, d);
    char buf[160];
    if (!other) return "No vessel to dock with";
    if (d > kDockReach) {
        std::snprintf(buf, sizeof buf, "Too far: %s is %.1f m away (dock within %.0f m)", Name(other).c_str(), d,
                      kDockReach);
        return buf;
    }
    double speed = Length(Minus(sim::Status(other).velocity, sim::Status(f).velocity));
    // Written negated so that a NaN speed also counts as too fast.
    if (!(speed < kDockSpeed)) {
        std::snprintf(buf, sizeof buf, "Too fast: %.2f m/s relative to %s (dock below %.1f m/s)", speed,
                      Name(other).c_str(), kDockSpeed);
        return buf;
    }
    VESSEL* fv = oapiGetVesselInterface(f);
    VESSEL* ov = oapiGetVesselInterface(other);
    int pf = FreePort(fv), po = FreePort(ov);
    if (pf < 0) return Name(f) + " has no free docking port";
    if (po < 0) return Name(other) + " has no free docking port";
    if (!sim::Dock(f, static_cast<UINT>(pf), other, static_cast<UINT>(po))) return "The host refused the docking";
    std::snprintf(buf, sizeof buf, "Docked %s port %d to %s port %d (%.1f m, %.2f m/s)", Name(f).c_str(), pf,
                  Name(other).c_str(), po, d, speed);
    return buf;
}

std::string FlightControls::UndockAll() {
    OBJHANDLE f = Focus();
    if (!f) return kNoFocus;
    VESSEL* v = oapiGetVesselInterface(f);
    int freed = 0;
    for (UINT p = 0; p < v->DockCount(); ++p)
        if (v->DockingStatus(p) && sim::Undock(f, p)) ++freed;
    if (freed == 0) return Name(f) + " is not docked";
    return "Undocked " + std::to_string(freed) + (freed == 1 ? " port of " : " ports of ") + Name(f);
}

}  // namespace hostprog
