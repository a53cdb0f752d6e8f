// hostprog/rendezvous.h — rendezvous with a target vessel: the focus vessel's motion in the target's orbit
// frame, its closest approach if nothing fires, the smoothed closing speed, the target choice, attitude hold,
// and the flight keys that act in the orbit frame.
#pragma once

#include <string>
#include <vector>

#include "hostprog/flight_controls.h"
#include "hostprog/orbit.h"
#include "hostprog/scene_info.h"

namespace hostprog {

// The focus vessel seen from the target, in the target's orbit frame: x radial (up), y along track,
// z cross track (along the orbit normal). vel is the rate of change of pos in that rotating frame.
struct RelativeState {
    VECTOR3 pos{0, 0, 0};  // m
    VECTOR3 vel{0, 0, 0};  // m/s
    double n = 0;          // the target's orbit rate, rad/s
    double range = 0;      // m
    double rangeRate = 0;  // d(range)/dt, m/s: negative while closing
};
// False when the target has no orbit frame.
bool RelativeTo(const VESSELSTATUS& target, const VESSELSTATUS& chaser, RelativeState& out);

// Relative motion t seconds on with nothing firing (Clohessy-Wiltshire: a circular target orbit, small
// separations).
void Coast(const RelativeState& s, double t, VECTOR3& pos, VECTOR3& vel);

struct Approach {
    double time = 0;      // s from now
    double distance = 0;  // m
};
// The closest approach within the next orbit of the target, if nothing fires.
Approach ClosestApproach(const RelativeState& s);

// What the rendezvous panel shows.
struct RendezvousInfo {
    enum class Kind { NoFocus, NoTarget, OtherBody, NoOrbit, Ready };
    Kind kind = Kind::NoFocus;
    std::string target;
    bool chosen = false;      // picked with the target key; else the nearest
    RelativeState rel;
    double closing = 0;       // closing speed smoothed over the last second, m/s, positive while closing
    Approach closest;
    OrbitFrame frame;         // the target's
    VECTOR3 targetOffset{0, 0, 0};  // the target's position relative to the focus vessel, m
};

class Rendezvous {
public:
    // The closing speed shown is the mean of the last second of frames, so that an update that moves a copy
    // does not make it jump.
    static constexpr double kSmoothingSeconds = 1.0;

    // Once a frame: the focus vessel holds its attitude on its orbit (prograde, up radial, right along the
    // orbit normal) unless it is another user's copy, and the closing speed is sampled.
    void Frame(const RemoteCopies& remote);
    // The next vessel in the host's order becomes the target; after the last, the nearest again.
    std::string CycleTarget();
    RendezvousInfo Info() const;

private:
    OBJHANDLE Target(OBJHANDLE focus, bool& chosen) const;
    void Sample(double closing);
    double Smoothed() const;

    std::string chosen_;  // empty: the nearest
    std::string pair_;    // focus and target of the samples
    static constexpr int kSlots = 256;
    struct Sample_ {
        double time, closing;
    } samples_[kSlots] = {};
    int head_ = 0, count_ = 0;
};

// The flight keys that act on the focus vessel and its target: w s + - ] [ (main and retro), i k j l o b
// (translation), x (cut), d (dock), t (target). False for any other key.
bool FlyKey(int key, FlightControls& controls, Rendezvous& rendezvous, std::string& status);

}  // namespace hostprog
