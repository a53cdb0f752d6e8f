// hostprog/rendezvous_panel.h — what the flight view shows of a rendezvous, as text: the panel's lines and the
// plot in the target's orbit frame. Kept apart from the drawing so that a pilot program (and tests) read
// exactly what the user reads.
#pragma once

#include <string>
#include <vector>

#include "hostprog/rendezvous.h"
#include "hostprog/scene_info.h"

namespace hostprog {

// At most this many characters a line, to fit the narrow scene panel.
constexpr int kPanelCols = 38;

// The panel: the target, then (in its orbit frame) offsets and relative velocities, range and closing
// speed, and the closest approach if nothing fires.
std::vector<std::string> PanelLines(const RendezvousInfo& info);
// The key legend, in orbit-frame terms.
std::vector<std::string> LegendLines();

// The plot around the target: along track to the right, radial up, a character cell standing for twice the
// distance upwards that it does across. The focus vessel's coasting path is dotted.
struct PlotMark {
    enum class Kind { Path, Target, Focus, Other };
    int row, col;  // inside the frame, from its top left
    char ch;
    Kind kind;
};
struct TargetPlot {
    double range = 0;  // half-width, m
    std::string title, footer;
    std::vector<PlotMark> marks;  // in drawing order: later marks cover earlier ones
};
TargetPlot PlotAroundTarget(const RendezvousInfo& info, const std::vector<VesselRow>& rows, int innerRows,
                            int innerCols);

// The rows with the target's closing speed replaced by the smoothed one the panel shows.
std::vector<VesselRow> WithSmoothedClosing(const std::vector<VesselRow>& rows, const RendezvousInfo& info);

// "in 12m05s", "in 42 s", "now".
std::string FormatWhen(double seconds);

}  // namespace hostprog
