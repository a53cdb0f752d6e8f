// hostprog/rendezvous_panel.cpp — the rendezvous panel's lines and the plot around the target.
#include "hostprog/rendezvous_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hostprog/vec3.h"

namespace hostprog {

namespace {

// How far ahead the coasting path is drawn, and how many dots it has.
constexpr double kPathSeconds = 600;
// 120 dots over 600 s puts one dot every 5 s of coasting.
constexpr int kPathDots = 120;

// Always passes three doubles, and a format with fewer conversions, as on the range line, ignores
// the rest. Longer output is cut to 95 characters.
std::string Fmt(const char* fmt, double a, double b, double c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

// "-0.0" and "-0.00" read as a motion that is not there.
double Tidy(double v, double unit) { return std::fabs(v) < unit / 2 ? 0.0 : v; }

}  // namespace

// Under half a second reads "now", and under 100 s whole seconds, e.g. "in 42 s". From 100 s on it
// shows minutes and seconds, so 125.7 s gives "in 2m05s". 99.6 s rounds to "in 100 s".
std::string FormatWhen(double seconds) {
    if (seconds < 0.5) return "now";
    char buf[32];
    if (seconds < 100) std::snprintf(buf, sizeof buf, "in %.0f s", seconds);
    else std::snprintf(buf, sizeof buf, "in %dm%02ds", static_cast<int>(seconds) / 60, static_cast<int>(seconds) % 60);
    return buf;
}

// Every kind but Ready yields one line. Ready yields six: name, header, position, velocity, range
// with closing speed, and closest approach.
std::vector<std::string> PanelLines(const RendezvousInfo& info) {
    typedef RendezvousInfo::Kind Kind;
    std::string who = "TARGET " + info.target + (info.chosen ? "" : " (nearest)");
    switch (info.kind) {
    case Kind::NoFocus: return {"TARGET -  (no focus vessel)"};
    case Kind::NoTarget: return {"TARGET -  (no other vessel)"};
    case Kind::OtherBody: return {who + ": other body"};
    case Kind::NoOrbit: return {who + ": not in orbit"};
    case Kind::Ready: break;
    }
    const RelativeState& r = info.rel;
    std::vector<std::string> out;
    out.push_back(who);
    out.push_back("         RADIAL    ALONG    CROSS");
    out.push_back(Fmt("pos m  %+9.1f%+9.1f%+9.1f", Tidy(r.pos.x, 0.1), Tidy(r.pos.y, 0.1), Tidy(r.pos.z, 0.1)));
    out.push_back(Fmt("vel m/s%+9.2f%+9.2f%+9.2f", Tidy(r.vel.x, 0.01), Tidy(r.vel.y, 0.01), Tidy(r.vel.z, 0.01)));
    out.push_back("range " + FormatDistance(r.range) + Fmt("  closing %+.2f m/s", Tidy(info.closing, 0.01), 0, 0));
    const Approach& c = info.closest;
    // A closest-approach time under half a second means the distance is already at its least, so
    // the range is opening or holding.
    if (c.time < 0.5) out.push_back("closest now (opening or steady)");
    else out.push_back("closest " + FormatDistance(c.distance) + " " + FormatWhen(c.time));
    return out;
}

std::vector<std::string> LegendLines() {
    return {"w s ] [  main/retro (prograde hold)", "i k radial out/in  j l anti/normal",
            "o b fore/aft  x cut  d dock  t target"};
}

// Copies the rows and, only when Ready, puts the smoothed closing speed on the target's row so the
// table agrees with the panel.
std::vector<VesselRow> WithSmoothedClosing(const std::vector<VesselRow>& rows, const RendezvousInfo& info) {
    std::vector<VesselRow> out = rows;
    if (info.kind != RendezvousInfo::Kind::Ready) return out;
    for (VesselRow& r : out)
        if (r.name == info.target && r.relative && !r.focus) r.closing = info.closing;
    return out;
}

// Along track runs across the columns and radial up the rows, one row spanning two columns.
// Example: with 41 inner columns and 15 rows, halfCols is 20 and halfRows 7, so each column is
// range / 14 and each row range / 7.
TargetPlot PlotAroundTarget(const RendezvousInfo& info, const std::vector<VesselRow>& rows, int innerRows,
                            int innerCols) {
    TargetPlot plot;
    const RelativeState& r = info.rel;
    // Doubling the radial distance lets it fill the rows as the along distance fills the columns.
    double extent = std::max(std::fabs(r.pos.x) * 2, std::fabs(r.pos.y));  // a row is twice a column
    if (!std::isfinite(extent)) extent = 0;
    plot.range = RoundPlotRange(extent);
    const int halfCols = (innerCols - 1) / 2, halfRows = (innerRows - 1) / 2;
    const double perCol = plot.range / std::max(1, std::min(halfCols, 2 * halfRows)), perRow = 2 * perCol;
    plot.title = " TARGET FRAME +/-" + FormatDistance(plot.range) + "  1 col=" + FormatDistance(perCol) + " ";
    plot.footer = " up radial  right along  @ cross " + FormatDistance(Tidy(r.pos.z, 0.1)) + " ";
    auto place = [&](double along, double radial, char ch, PlotMark::Kind kind, bool clamp) {
        if (!std::isfinite(along) || !std::isfinite(radial)) return;
        // Far beyond the frame is as good as just beyond it, and keeps the cell numbers small.
        const double limit = 4.0 * (innerCols + innerRows);
        int dc = static_cast<int>(std::lround(std::clamp(along / perCol, -limit, limit)));
        // Rows grow downward, so a positive radial offset, which is up, needs a negative row
        // offset.
        int dr = -static_cast<int>(std::lround(std::clamp(radial / perRow, -limit, limit)));
        // Path dots beyond the frame are dropped, while vessels and the focus are pinned to the
        // nearest edge cell instead.
        if (!clamp && (std::abs(dc) > halfCols || std::abs(dr) > halfRows)) return;
        plot.marks.push_back({std::clamp(halfRows + dr, 0, innerRows - 1), std::clamp(halfCols + dc, 0, innerCols - 1),
                              ch, kind});
    };
    for (int i = 1; i <= kPathDots; ++i) {
        VECTOR3 p, v;
        // Dots at 5, 10, up to 600 s ahead along the coasting path.
        Coast(r, kPathSeconds * i / kPathDots, p, v);
        place(p.y, p.x, '.', PlotMark::Kind::Path, false);
    }
    for (const VesselRow& row : rows) {
        // Other vessels are left out when they are the focus, the target, not relative, or farther
        // than kPlotReach.
        if (row.focus || !row.relative || row.name == info.target || row.distance > kPlotReach) continue;
        // Seen from the target: the row's offset from the focus vessel, less the target's.
        VECTOR3 d = row.offset - info.targetOffset;
        place(Dot(d, info.frame.along), Dot(d, info.frame.radial), row.mark, PlotMark::Kind::Other, true);
    }
    // The target always sits in the centre cell, and the focus mark is pushed after it as the last
    // mark.
    plot.marks.push_back({halfRows, halfCols, '+', PlotMark::Kind::Target});
    place(r.pos.y, r.pos.x, '@', PlotMark::Kind::Focus, true);
    return plot;
}

}  // namespace hostprog
