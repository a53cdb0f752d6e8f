// hostprog/page_text.h — a drawn page as plain text: the title line, then "#RRGGBB text" per console row.
#pragma once

#include <string>

#include "platform/surface.h"

namespace hostprog {

// "#RRGGBB" of a Windows colour value 0x00BBGGRR.
std::string ColourHex(COLORREF colour);

// The title, then every run that holds text, one per line, each line ending in a line feed. Line breaks
// inside drawn text are shown as blanks so that one row stays one line.
std::string PageText(const Surface& surface);

// Redraws the page on display and renders it; empty when no page is open there.
std::string DisplayPageText(int display);

}  // namespace hostprog
