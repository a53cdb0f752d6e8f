// platform/surface.h — the recording text surface that stands for a display's device context off Windows.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi.h"

struct TextRun {
    COLORREF colour;
    int x, y;
    std::string text;
};

// Everything one redraw of a page put on the surface, in order.
struct Surface {
    COLORREF colour = 0xFFFFFF;   // current text colour
    std::string title;            // what MFD::Title drew
    std::vector<TextRun> runs;    // every TextOutA call, with the colour in force
    int fontSelections = 0;       // SelectDefaultFont calls
    void Clear() { colour = 0xFFFFFF; title.clear(); runs.clear(); fontSelections = 0; }
};
