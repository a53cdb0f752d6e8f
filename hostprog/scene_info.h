// hostprog/scene_info.h — what the flight view shows of the scene: one row per vessel, seen from the focus
// vessel, and the plot of the vessels around it.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "host/hostapi.h"

namespace hostprog {

// Vessels that are other users' copies. The host program cannot see the module's table of remote users,
// but the module makes every copy with oapiCreateVessel, and the scenario's own vessels are never made
// that way: so every vessel the host recorded as created during the run ("create NAME CLASS") counts as
// a remote copy, for as long as a vessel of that name exists.
class RemoteCopies {
public:
    // Reads the host's events recorded since the last call.
    void Update();
    bool Contains(const std::string& name) const { return names_.count(name) != 0; }

private:
    std::set<std::string> names_;
    size_t seen_ = 0;
};

struct VesselRow {
    std::string name, cls, body;
    char mark = ' ';          // '@' for the focus vessel, then 'A', 'B', ... in the host's order
    bool focus = false;
    bool remote = false;
    bool landed = false;
    double altitude = 0;      // m above the body's mean radius
    double speed = 0;         // m/s relative to the body
    bool relative = false;    // same body as the focus vessel: the next three are known
    double distance = 0;      // m from the focus vessel
    double closing = 0;       // m/s, positive while the distance shrinks
    VECTOR3 offset{0, 0, 0};  // position relative to the focus vessel, m
    std::vector<std::string> docks;  // "P>NAME/Q": own port P holds NAME's port Q
};

// The closing speed of two vessels: -d|dr|/dt = -(dv . dr) / |dr|, dr and dv being the other's position and
// velocity minus the focus vessel's. Zero when they are at the same place.
double ClosingSpeed(const VECTOR3& dr, const VECTOR3& dv);

// Every vessel in the host's order, each seen from the focus vessel (all relative fields unset when
// there is none).
std::vector<VesselRow> SceneRows(const RemoteCopies& remote);

// The plot: positions around the focus vessel in its orbital plane (radial up, along-track right), or
// in the body's x/y plane when it has no orbit (at rest, or moving straight up or down).
struct PlotAxes {
    bool orbital = false;
    VECTOR3 right{1, 0, 0}, up{0, 1, 0};
};
PlotAxes AxesOf(const VESSELSTATUS& focus);
// Right and up coordinates of an offset, m.
void Project(const PlotAxes& axes, const VECTOR3& offset, double& right, double& up);

// Vessels further than this from the focus vessel are left off the plot.
constexpr double kPlotReach = 50e3;
// The half-width of the plot, m: a round number (1, 2 or 5 times a power of ten) that holds the nearest
// few vessels within reach; 1 km when there are none.
double PlotRange(const std::vector<VesselRow>& rows, const PlotAxes& axes);
// The half-width of a plot that shows offsets up to extent, m, off its frame: 1, 2 or 5 times a power of ten,
// never below 10 m.
double RoundPlotRange(double extent);

// "12.3 m", "4.56 km", "1234 km": a distance the way the view shows it.
std::string FormatDistance(double metres);

}  // namespace hostprog
