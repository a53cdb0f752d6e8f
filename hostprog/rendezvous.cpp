// hostprog/rendezvous.cpp — relative motion in the target's orbit frame, closest approach, target choice,
// attitude hold and the orbit-frame flight keys.
#include "hostprog/rendezvous.h"

#include <cmath>

#include "hostprog/vec3.h"
#include "sim/sim.h"

namespace hostprog {

namespace {

// Samples per orbit when looking for the closest approach, before refining between two of them.
constexpr int kApproachSamples = 720;

// The empty string stands for a null handle or a handle with no vessel interface. CycleTarget
// reads an empty name as no vessel to target.
std::string NameOf(OBJHANDLE h) {
    VESSEL* v = h ? oapiGetVesselInterface(h) : nullptr;
    return v ? v->GetName() : "";
}

// Projects a vector onto the frame's axes, giving x radial, y along track and z cross track, the
// order RelativeState uses.
VECTOR3 InFrame(const OrbitFrame& f, const VECTOR3& v) { return {Dot(v, f.radial), Dot(v, f.along), Dot(v, f.normal)}; }

// The distance from the target t seconds ahead if nothing fires, which ClosestApproach minimises.
double DistanceAt(const RelativeState& s, double t) {
    VECTOR3 p, v;
    Coast(s, t, p, v);
    return Norm(p);
}

}  // namespace

// Both states must be relative to the same body, and Info checks this before calling. rangeRate
// uses the inertial dv, which gives the same value as the rotating-frame vel because w x dr is
// perpendicular to dr.
bool RelativeTo(const VESSELSTATUS& target, const VESSELSTATUS& chaser, RelativeState& out) {
    OrbitFrame f = FrameOf(target.position, target.velocity);
    if (!f.valid) return false;
    VECTOR3 dr = chaser.position - target.position, dv = chaser.velocity - target.velocity;
    // Velocity seen from the rotating frame: take away the frame's own turning, w x dr.
    VECTOR3 turning = Cross(f.normal * f.rate, dr);
    out.pos = InFrame(f, dr);
    out.vel = InFrame(f, dv - turning);
    out.n = f.rate;
    out.range = Norm(dr);
    out.rangeRate = out.range > 0 ? Dot(dr, dv) / out.range : 0;
    return true;
}

// Closed-form Clohessy-Wiltshire solution. Example: start 10 m radially above the target, at rest
// in the frame. After half an orbit (n t = pi, cos = -1), x = 7 * 10 = 70 m and y = 6 * (0 - pi) *
// 10, about -188 m, so the higher vessel rises and drifts behind.
void Coast(const RelativeState& s, double t, VECTOR3& pos, VECTOR3& vel) {
    const double n = s.n, x0 = s.pos.x, y0 = s.pos.y, z0 = s.pos.z;
    const double vx = s.vel.x, vy = s.vel.y, vz = s.vel.z;
    if (!(n > 0)) {  // no turning frame: straight lines
        pos = s.pos + s.vel * t;
        vel = s.vel;
        return;
    }
    const double sn = std::sin(n * t), cs = std::cos(n * t);
    pos.x = (4 - 3 * cs) * x0 + sn / n * vx + 2 / n * (1 - cs) * vy;
    pos.y = 6 * (sn - n * t) * x0 + y0 - 2 / n * (1 - cs) * vx + (4 * sn - 3 * n * t) / n * vy;
    // Cross-track motion is its own oscillation at the orbit rate, independent of x and y.
    pos.z = z0 * cs + vz / n * sn;
    vel.x = 3 * n * sn * x0 + cs * vx + 2 * sn * vy;
    vel.y = -6 * n * (1 - cs) * x0 - 2 * sn * vx + (4 * cs - 3) * vy;
    vel.z = -z0 * n * sn + vz * cs;
}

// Scans one target orbit in 720 samples, or 6000 s when the rate is not positive; a 5400 s orbit
// gives 7.5 s steps. The ternary search assumes a single minimum inside the two-step bracket, and
// 60 rounds shrink it by (2/3)^60, about 3e-11.
Approach ClosestApproach(const RelativeState& s) {
    const double horizon = s.n > 0 ? 2 * M_PI / s.n : 6000.0;
    const double step = horizon / kApproachSamples;
    int best = 0;
    double bestD = DistanceAt(s, 0);
    for (int i = 1; i <= kApproachSamples; ++i) {
        double d = DistanceAt(s, i * step);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    // The minimum lies within a step of the best sample: narrow it down by thirds.
    double lo = std::max(0.0, (best - 1) * step), hi = (best + 1) * step;
    for (int i = 0; i < 60; ++i) {
        double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (DistanceAt(s, a) < DistanceAt(s, b)) hi = b;
        else lo = a;
    }
    Approach out{(lo + hi) / 2, DistanceAt(s, (lo + hi) / 2)};
    // Keeps the best sample if the refinement landed on a worse point. A best of 0 reports time 0,
    // which the panel shows as closest now.
    if (out.distance > bestD) out = {best * step, bestD};
    return out;
}

// A chosen name is looked up again on each call. A vessel that has vanished or become the focus
// falls back to the nearest, with chosen left false. Returns null when no other vessel shares the
// focus vessel's reference body.
OBJHANDLE Rendezvous::Target(OBJHANDLE focus, bool& chosen) const {
    chosen = false;
    if (!chosen_.empty()) {
        OBJHANDLE h = oapiGetVesselByName(chosen_.c_str());
        if (h && h != focus) {
            chosen = true;
            return h;
        }
    }
    // The nearest other vessel around the same body.
    VESSELSTATUS fs = sim::Status(focus);
    OBJHANDLE best = nullptr;
    double bestD = INFINITY;
    DWORD n = oapiGetVesselCount();
    for (DWORD i = 0; i < n; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (!h || h == focus) continue;
        VESSELSTATUS s = sim::Status(h);
        if (s.referenceBody != fs.referenceBody) continue;
        double d = Norm(s.position - fs.position);
        if (d < bestD) {
            bestD = d;
            best = h;
        }
    }
    return best;
}

// Resumes just after the current choice in sim::VesselNames order, skipping the focus vessel.
// Example: with names A, B, C, focus B and A chosen, start is 1, B is skipped and C is chosen.
// Next time start is 3, nothing is left, so chosen_ is cleared and the nearest vessel is targeted
// again. A chosen name no longer listed restarts the cycle from the first name.
std::string Rendezvous::CycleTarget() {
    VESSEL* fv = oapiGetFocusInterface();
    if (!fv) return "No focus vessel";
    OBJHANDLE focus = fv->GetHandle();
    std::vector<std::string> names = sim::VesselNames();
    size_t start = 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (!chosen_.empty() && names[i] == chosen_) start = i + 1;
    chosen_.clear();
    for (size_t i = start; i < names.size(); ++i) {
        if (oapiGetVesselByName(names[i].c_str()) == focus) continue;
        chosen_ = names[i];
        return "Target: " + chosen_;
    }
    bool chosen = false;
    std::string nearest = NameOf(Target(focus, chosen));
    return nearest.empty() ? "No vessel to target" : "Target: the nearest vessel (" + nearest + ")";
}

// Each early return leaves kind showing how far it got; without a focus vessel it stays NoFocus.
RendezvousInfo Rendezvous::Info() const {
    RendezvousInfo info;
    VESSEL* fv = oapiGetFocusInterface();
    if (!fv) return info;
    OBJHANDLE focus = fv->GetHandle();
    OBJHANDLE target = Target(focus, info.chosen);
    if (!target) {
        info.kind = RendezvousInfo::Kind::NoTarget;
        return info;
    }
    info.target = NameOf(target);
    VESSELSTATUS fs = sim::Status(focus), ts = sim::Status(target);
    if (fs.referenceBody != ts.referenceBody) {
        info.kind = RendezvousInfo::Kind::OtherBody;
        return info;
    }
    info.targetOffset = ts.position - fs.position;
    if (!RelativeTo(ts, fs, info.rel)) {
        info.kind = RendezvousInfo::Kind::NoOrbit;
        return info;
    }
    info.kind = RendezvousInfo::Kind::Ready;
    info.frame = FrameOf(ts.position, ts.velocity);
    std::string pair = fv->GetName() + std::string(">") + info.target;
    // Smoothed samples count only if Frame gathered them for this same focus>target pair.
    // Otherwise the instantaneous -rangeRate, positive while closing, is used.
    info.closing = pair == pair_ && count_ > 0 ? Smoothed() : -info.rel.rangeRate;
    info.closest = ClosestApproach(info.rel);
    return info;
}

// For the attitude hold, AnglesFor puts body +x on the orbit normal, +y radial and +z prograde. It
// is skipped without an orbit frame, while bit 0 of flightStatus is set, or for another user's
// copy.
void Rendezvous::Frame(const RemoteCopies& remote) {
    VESSEL* fv = oapiGetFocusInterface();
    if (!fv) return;
    OBJHANDLE focus = fv->GetHandle();
    VESSELSTATUS fs = sim::Status(focus);
    OrbitFrame own = FrameOf(fs.position, fs.velocity);
    if (own.valid && !(fs.flightStatus & 1) && !remote.Contains(fv->GetName())) {
        fs.orientation = AnglesFor(own.normal, own.radial, own.along);
        sim::SetStatus(focus, fs);
    }
    bool chosen = false;
    OBJHANDLE target = Target(focus, chosen);
    if (!target) return;
    std::string pair = fv->GetName() + std::string(">") + NameOf(target);
    // Changing focus or target resets count_, so Smoothed never averages samples from two pairs.
    if (pair != pair_) {  // another pair: its own samples
        pair_ = pair;
        count_ = 0;
    }
    VESSELSTATUS ts = sim::Status(target);
    // Across bodies the pair is still recorded but no sample is taken.
    if (ts.referenceBody != fs.referenceBody) return;
    Sample(ClosingSpeed(ts.position - fs.position, ts.velocity - fs.velocity));
}

void Rendezvous::Sample(double closing) {
    // head_ moves before the write, so it always indexes the newest sample; after 256 frames the
    // oldest is overwritten.
    head_ = (head_ + 1) % kSlots;
    samples_[head_] = {sim::Now(), closing};
    if (count_ < kSlots) ++count_;
}

// Walks back from the newest sample and stops at the first one at or before a second older than
// the newest. The newest always counts, so used is at least 1 given count_ > 0, which Info checks.
// At 60 frames per second about 60 samples are averaged; above 256 frames per second the ring
// shortens the window below a second.
double Rendezvous::Smoothed() const {
    const double since = samples_[head_].time - kSmoothingSeconds;
    double sum = 0;
    int used = 0;
    for (int i = 0; i < count_; ++i) {
        const Sample_& s = samples_[(head_ - i + kSlots) % kSlots];
        if (s.time <= since && used > 0) break;
        sum += s.closing;
        ++used;
    }
    return sum / used;
}

bool FlyKey(int key, FlightControls& controls, Rendezvous& rendezvous, std::string& status) {
    // Main and retro keys step thrust up or down by kThrustStep, and translation keys fire a
    // pulse. Each handled key returns true with status set to its action's message.
    const double step = FlightControls::kThrustStep;
    switch (key) {
    case 'w': case '+': case '=': status = controls.StepThrust(THGROUP_MAIN, step); return true;
    case 's': case '-': status = controls.StepThrust(THGROUP_MAIN, -step); return true;
    case ']': status = controls.StepThrust(THGROUP_RETRO, step); return true;
    case '[': status = controls.StepThrust(THGROUP_RETRO, -step); return true;
    case 'i': status = controls.Pulse(THGROUP_ATT_UP); return true;
    case 'k': status = controls.Pulse(THGROUP_ATT_DOWN); return true;
    case 'j': status = controls.Pulse(THGROUP_ATT_LEFT); return true;
    case 'l': status = controls.Pulse(THGROUP_ATT_RIGHT); return true;
    case 'o': status = controls.Pulse(THGROUP_ATT_FORWARD); return true;
    case 'b': status = controls.Pulse(THGROUP_ATT_BACK); return true;
    case 'x': status = controls.CutThrust(); return true;
    case 'd': status = controls.DockNearest(); return true;
    case 't': status = rendezvous.CycleTarget(); return true;
    default: return false;
    }
}

}  // namespace hostprog
