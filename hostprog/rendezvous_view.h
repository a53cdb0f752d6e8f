// hostprog/rendezvous_view.h — draws the rendezvous panel and the plot around the target with ncurses.
#pragma once

#include <curses.h>

#include <vector>

#include "hostprog/rendezvous_panel.h"

namespace hostprog {

struct PanelAttrs {
    attr_t heading, text, legend, focus, target, other, path;
};

// A box of '+', '-' and '|' with its corners at (top, left) and (top + rows - 1, left + cols - 1).
void DrawBox(int top, int left, int rows, int cols);

// The panel's lines and the key legend from row top; returns the rows used (at most rows).
int DrawRendezvousPanel(const RendezvousInfo& info, int top, int left, int rows, int cols, const PanelAttrs& attrs);
// The framed plot around the target filling the area.
void DrawTargetPlot(const RendezvousInfo& info, const std::vector<VesselRow>& vessels, int top, int left, int rows,
                    int cols, const PanelAttrs& attrs);

}  // namespace hostprog
