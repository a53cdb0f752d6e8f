// hostprog/rendezvous_view.cpp — the rendezvous panel and the target plot on the terminal.
#include "hostprog/rendezvous_view.h"

#include <algorithm>
#include <string>

namespace hostprog {

namespace {

// Draws nothing when the start cell is off the screen or the width is not positive; otherwise
// writes at most width characters, cut again at the screen's right edge and at the text's end.
// Each control or non-ASCII byte is shown as '?'.
void Text(int row, int col, int width, const std::string& text, attr_t attr) {
    if (row < 0 || row >= LINES || col < 0 || col >= COLS || width <= 0) return;
    int n = std::min({width, COLS - col, static_cast<int>(text.size())});
    std::string shown = text;  // names come from other users: plain ASCII only
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) c = '?';
    attron(attr);
    mvaddnstr(row, col, shown.c_str(), n);
    attroff(attr);
}


}  // namespace

// Corners go first, then the edges fill the cells between them: with cols 5, a '+' sits at left
// and at left + 4, and three '-' sit between. The side bars start one row below top and run rows -
// 2 cells.
void DrawBox(int top, int left, int rows, int cols) {
    mvaddch(top, left, '+');
    mvhline(top, left + 1, '-', cols - 2);
    mvaddch(top, left + cols - 1, '+');
    mvvline(top + 1, left, '|', rows - 2);
    mvvline(top + 1, left + cols - 1, '|', rows - 2);
    mvaddch(top + rows - 1, left, '+');
    mvhline(top + rows - 1, left + 1, '-', cols - 2);
    mvaddch(top + rows - 1, left + cols - 1, '+');
}

// The legend is appended after the panel lines, and panel keeps the count of panel lines. Row 0
// takes the heading attribute, the other panel rows take text, and legend rows take legend. When
// rows is too small, the rows at the end are dropped first, so the legend goes before any panel
// line.
int DrawRendezvousPanel(const RendezvousInfo& info, int top, int left, int rows, int cols, const PanelAttrs& attrs) {
    std::vector<std::string> lines = PanelLines(info);
    size_t panel = lines.size();
    for (const std::string& l : LegendLines()) lines.push_back(l);
    int shown = std::min(rows, static_cast<int>(lines.size()));
    for (int i = 0; i < shown; ++i) {
        size_t at = static_cast<size_t>(i);
        attr_t attr = at == 0 ? attrs.heading : at < panel ? attrs.text : attrs.legend;
        Text(top + i, left, cols, lines[at], attr);
    }
    return shown;
}

void DrawTargetPlot(const RendezvousInfo& info, const std::vector<VesselRow>& vessels, int top, int left, int rows,
                    int cols, const PanelAttrs& attrs) {
    // The frame takes one cell on each side, so the plot gets rows - 2 by cols - 2 cells, and each
    // mark is shifted by one row and one column into the frame.
    if (rows < 3 || cols < 3) return;
    TargetPlot plot = PlotAroundTarget(info, vessels, rows - 2, cols - 2);
    DrawBox(top, left, rows, cols);
    // The title and the footer overwrite the top and bottom borders from two cells in, with width
    // cols - 4, so a corner and one border character stay visible at each end.
    Text(top, left + 2, cols - 4, plot.title, attrs.heading);
    Text(top + rows - 1, left + 2, cols - 4, plot.footer, attrs.legend);
    // Marks are drawn in list order, so a later mark overwrites an earlier one in the same cell.
    // Any kind other than Focus, Target or Other gets the path attribute.
    for (const PlotMark& m : plot.marks) {
        attr_t attr = m.kind == PlotMark::Kind::Focus    ? attrs.focus
                      : m.kind == PlotMark::Kind::Target ? attrs.target
                      : m.kind == PlotMark::Kind::Other  ? attrs.other
                                                         : attrs.path;
        Text(top + 1 + m.row, left + 1 + m.col, 1, std::string(1, m.ch), attr);
    }
}

}  // namespace hostprog
