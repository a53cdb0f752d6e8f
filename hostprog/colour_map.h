// hostprog/colour_map.h — the terminal colour nearest to a page colour, for 8, 16 and 256-colour terminals.
#pragma once

#include "platform/gdi.h"

namespace hostprog {

// Index of the terminal colour nearest to colour (0x00BBGGRR) on a terminal with that many colours:
// the 6x6x6 cube or the grey ramp (16 to 255) with 256 or more, the xterm palette (0 to 15) with 16 or
// more, the eight basic colours (0 to 7) with 8 or more; -1 with fewer.
int NearestTerminalColour(COLORREF colour, int colours);

}  // namespace hostprog
