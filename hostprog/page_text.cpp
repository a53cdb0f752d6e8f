// hostprog/page_text.cpp — renders a page's recorded drawing as text for scripts and headless runs.
#include "hostprog/page_text.h"

#include <cstdio>

#include "sim/sim.h"

namespace hostprog {

namespace {

// Each line feed or carriage return becomes one blank, so the length stays the same and "a\r\nb"
// turns into "a  b".
std::string OneLine(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

// Red sits in the low byte: 0x00FF8000 gives red 00, green 80 and blue FF, so "#0080FF". The
// eight-byte buffer holds exactly the seven characters and the terminator.
std::string ColourHex(COLORREF colour) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", static_cast<unsigned>(colour & 0xFF),
                  static_cast<unsigned>((colour >> 8) & 0xFF), static_cast<unsigned>((colour >> 16) & 0xFF));
    return buf;
}

std::string PageText(const Surface& surface) {
    std::string out = OneLine(surface.title) + "\n";
    for (const TextRun& run : surface.runs) {
        if (run.text.empty()) continue;
        out += ColourHex(run.colour) + " " + OneLine(run.text) + "\n";
    }
    return out;
}

// A null from sim::Draw, meaning no page on that display, yields the empty string.
std::string DisplayPageText(int display) {
    const Surface* s = sim::Draw(display);
    return s ? PageText(*s) : std::string();
}

}  // namespace hostprog
