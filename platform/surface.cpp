// platform/surface.cpp — SetTextColor and TextOutA on the recording surface.
#include "platform/surface.h"

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
    if (!hdc) return 0;
    COLORREF old = hdc->colour;
    hdc->colour = colour;
    return old;
}

// Each run keeps the colour in force when it was drawn, so a later SetTextColor leaves it alone;
// null input or a negative length records nothing.
int TextOutA(HDC hdc, int x, int y, const char* text, int length) {
    if (!hdc || !text || length < 0) return 0;
    hdc->runs.push_back(TextRun{hdc->colour, x, y, std::string(text, static_cast<size_t>(length))});
    return 1;
}
