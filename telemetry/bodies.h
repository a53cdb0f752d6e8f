// telemetry/bodies.h — the reference body a state message names: a celestial body, never a vessel.
#pragma once

#include "host/hostapi.h"

namespace flotilla {

// The celestial body (a body, star or planet) of this name, or null. The host finds vessels by the same name
// lookup, and takes any handle it is given as a reference body without checking: a vessel there makes it the
// frame's origin (and, landed, a planet). Such a name is no body.
OBJHANDLE CelestialBodyNamed(const char* name);

}  // namespace flotilla
