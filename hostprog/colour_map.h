// hostprog/colour_map.h — the terminal colour nearest to a page colour, for 8, 16 and 256-colour terminals.
#pragma once

#include "platform/gdi.h"

namespace hostprog {

// Index of the terminal colour for colour (0x00BBGGRR) on a terminal with that many colours: the nearest
// entry of the 6x6x6 cube or the grey ramp (16 to 255) with 256 or more; with 8 or 16 the basic colour
// of the same hue (0 to 7), or its bright variant (8 to 15) when there are 16; -1 with fewer than 8.
int NearestTerminalColour(COLORREF colour, int colours);

}  // namespace hostprog
