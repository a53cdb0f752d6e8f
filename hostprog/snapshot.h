// hostprog/snapshot.h — a picture of a drawn page: the title and every text run on black, written as PNG.
#pragma once

#include <string>

#include "platform/surface.h"

namespace hostprog {

// Paints the page at its pixel size the way the display shows it: black background, the title in white
// at the top, each text run at its x, y (the top of the text) in its colour, in a monospace font of
// height/22 pixels so that the 22 rows fit. Writes it to path as PNG; false with a message on failure.
bool WritePagePng(const Surface& page, unsigned width, unsigned height, const std::string& path, std::string& error);

// Redraws the page open on display and writes it as above; false with a message when no page is open
// there or the file cannot be written.
bool SnapshotDisplay(int display, unsigned width, unsigned height, const std::string& path, std::string& error);

// The first "flotilla-page-N.png" (N = 1, 2, ...) that does not exist in the working directory.
std::string NextSnapshotName();

}  // namespace hostprog
