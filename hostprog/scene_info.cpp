// hostprog/scene_info.cpp — gathers the vessels' state from the host and works out what the flight view shows.
#include "hostprog/scene_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hostprog/text_util.h"
#include "sim/sim.h"

namespace hostprog {

namespace {

// How many of the nearest vessels the plot's scale is made to hold.
constexpr size_t kPlotScaleVessels = 3;

VECTOR3 Sub(const VECTOR3& a, const VECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
VECTOR3 Cross(const VECTOR3& a, const VECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const VECTOR3& a) { return std::sqrt(Dot(a, a)); }
VECTOR3 Scale(const VECTOR3& a, double k) { return {a.x * k, a.y * k, a.z * k}; }

std::string ObjectName(OBJHANDLE h) {
    char buf[64] = "";
    // With a null handle, or a name the host does not fill in, the result is the empty string. At
    // most 64 bytes are read, including the terminator.
    if (h) oapiGetObjectName(h, buf, sizeof buf);
    return buf;
}

// The partner's port that holds this vessel, or -1 when it cannot be told.
int PartnerPort(OBJHANDLE self, VESSEL* partner) {
    // Finds the partner's port whose dock status points back at this vessel, by checking each port
    // in order. The first match wins.
    for (UINT q = 0; q < partner->DockCount(); ++q)
        if (partner->GetDockStatus(partner->GetDockHandle(q)) == self) return static_cast<int>(q);
    return -1;
}

// Lists only the ports that are in use. For example, "0>ISS/2" means own port 0 holds ISS's port
// 2. "?" stands for a partner with no vessel interface, and "/Q" is left off when the partner's
// port is not found.
std::vector<std::string> Docks(OBJHANDLE self, VESSEL* v) {
    std::vector<std::string> out;
    for (UINT p = 0; p < v->DockCount(); ++p) {
        if (!v->DockingStatus(p)) continue;
        OBJHANDLE other = v->GetDockStatus(v->GetDockHandle(p));
        VESSEL* ov = other ? oapiGetVesselInterface(other) : nullptr;
        std::string text = std::to_string(p) + ">" + (ov ? ov->GetName() : "?");
        int q = ov ? PartnerPort(self, ov) : -1;
        if (q >= 0) text += "/" + std::to_string(q);
        out.push_back(text);
    }
    return out;
}

VesselRow RowOf(OBJHANDLE h, const RemoteCopies& remote) {
    VesselRow row;
    VESSEL* v = oapiGetVesselInterface(h);
    VESSELSTATUS s = sim::Status(h);
    row.name = v->GetName();
    row.cls = v->GetClassNameA();
    row.body = ObjectName(s.referenceBody);
    row.remote = remote.Contains(row.name);
    row.landed = v->GroundContact();
    // Altitude is the distance from the body's centre minus its mean radius; 6771000 m gives 400
    // km above a 6371 km body.
    row.altitude = Length(s.position) - sim::BodyRadius(s.referenceBody);
    row.speed = Length(s.velocity);
    row.docks = Docks(h, v);
    return row;
}

}  // namespace

// seen_ is the index of the next event to read. If the host's list gets shorter than that, reading
// starts again from 0. Names are only ever added, so re-reading does no harm.
void RemoteCopies::Update() {
    const std::vector<std::string>& events = sim::Events();
    if (events.size() < seen_) seen_ = 0;  // the host dropped old records: read what is left again
    for (; seen_ < events.size(); ++seen_) {
        std::vector<std::string> w = SplitWords(events[seen_]);
        if (w.size() >= 2 && w[0] == "create") names_.insert(w[1]);
    }
}

double ClosingSpeed(const VECTOR3& dr, const VECTOR3& dv) {
    double d = Length(dr);
    // At zero or non-finite distance there is no direction, so the result is 0. For example, dr
    // (100, 0, 0) and dv (-2, 0, 0) give -(-200) / 100 = 2 m/s of closing.
    if (d <= 0 || !std::isfinite(d)) return 0;
    return -Dot(dv, dr) / d;
}

std::vector<VesselRow> SceneRows(const RemoteCopies& remote) {
    std::vector<VesselRow> rows;
    VESSEL* focus = oapiGetFocusInterface();
    OBJHANDLE fh = focus ? focus->GetHandle() : nullptr;
    VESSELSTATUS fs = sim::Status(fh);
    char next = 'A';
    DWORD n = oapiGetVesselCount();
    for (DWORD i = 0; i < n; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (!h || !oapiIsVessel(h)) continue;
        VesselRow row = RowOf(h, remote);
        row.focus = h == fh;
        // The focus vessel is '@'. The others take 'A' to 'Z' in host order, skipping the focus
        // vessel, and every vessel after the 26th gets '*'.
        row.mark = row.focus ? '@' : next <= 'Z' ? next++ : '*';
        VESSELSTATUS s = sim::Status(h);
        // Offsets are taken only between vessels that share a reference body, because positions
        // are relative to that body. With no focus vessel, relative stays false.
        if (fh && s.referenceBody == fs.referenceBody) {
            row.relative = true;
            row.offset = Sub(s.position, fs.position);
            row.distance = Length(row.offset);
            row.closing = ClosingSpeed(row.offset, Sub(s.velocity, fs.velocity));
        }
        rows.push_back(row);
    }
    return rows;
}

// |h| = r times the speed across the radius, so |h| <= r * 1e-3 means less than 1 mm/s across. In
// that case the default axes are kept. Otherwise up is the radial unit vector and h × r gives the
// along-track direction, in the plane and pointing the way the vessel moves.
PlotAxes AxesOf(const VESSELSTATUS& focus) {
    PlotAxes axes;
    double r = Length(focus.position);
    VECTOR3 h = Cross(focus.position, focus.velocity);
    // An orbit needs some speed across the radius; below a millimetre per second there is none to speak of.
    if (r <= 0 || Length(h) <= r * 1e-3) return axes;
    axes.orbital = true;
    axes.up = Scale(focus.position, 1 / r);
    VECTOR3 along = Cross(h, focus.position);
    axes.right = Scale(along, 1 / Length(along));
    return axes;
}

void Project(const PlotAxes& axes, const VECTOR3& offset, double& right, double& up) {
    // Both axes are unit vectors, so the dot products give metres along each axis; any part of the
    // offset out of the plot plane is dropped.
    right = Dot(offset, axes.right);
    up = Dot(offset, axes.up);
}

// Only the three nearest vessels within kPlotReach count, and not the focus vessel. Their extent
// is the largest absolute right or up coordinate, so the distance out of the plane does not widen
// the plot.
double PlotRange(const std::vector<VesselRow>& rows, const PlotAxes& axes) {
    std::vector<const VesselRow*> near;
    for (const VesselRow& r : rows)
        if (!r.focus && r.relative && r.distance <= kPlotReach) near.push_back(&r);
    std::sort(near.begin(), near.end(), [](const VesselRow* a, const VesselRow* b) { return a->distance < b->distance; });
    if (near.size() > kPlotScaleVessels) near.resize(kPlotScaleVessels);
    double extent = 0;
    for (const VesselRow* r : near) {
        double x = 0, y = 0;
        Project(axes, r->offset, x, y);
        extent = std::max({extent, std::fabs(x), std::fabs(y)});
    }
    if (near.empty()) return 1000;
    return RoundPlotRange(extent);
}

// Examples: an extent of 37 gives x 40.7 and p 10, so the result is 50; an extent of 0 gives 10.
// The 1e-12 slack makes an x that is already round, such as 20, choose 20 despite rounding in pow.
double RoundPlotRange(double extent) {
    // Keep what is shown off the frame, and never zoom in below 10 m.
    double x = std::max(extent * 1.1, 10.0);
    double p = std::pow(10.0, std::floor(std::log10(x)));
    for (double k : {1.0, 2.0, 5.0, 10.0})
        if (k * p >= x * (1 - 1e-12)) return k * p;
    return 10 * p;
}

std::string FormatDistance(double metres) {
    char buf[32];
    if (!std::isfinite(metres)) return "?";
    // Below 10 km, metres are shown with one decimal; below 1000 km, kilometres with two decimals
    // (12340 gives "12.34 km"); above that, whole kilometres (2500000 gives "2500 km").
    if (std::fabs(metres) < 10e3) std::snprintf(buf, sizeof buf, "%.1f m", metres);
    else if (std::fabs(metres) < 1e6) std::snprintf(buf, sizeof buf, "%.2f km", metres / 1e3);
    else std::snprintf(buf, sizeof buf, "%.0f km", metres / 1e3);
    return buf;
}

}  // namespace hostprog
