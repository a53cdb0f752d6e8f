// hostprog/state_json.h — the `state` command's output: one JSON object per vessel.
#pragma once

#include <string>

#include "host/hostapi.h"

namespace hostprog {

// JSON string literal of a text. Bytes 0x80 and up are written as \u00XX (read as Latin-1) so the
// output stays valid JSON whatever a peer named its vessel.
std::string JsonString(const std::string& text);

// {"name":..,"class":..,"body":..,"pos":[x,y,z],"vel":..,"avel":..,"ori":..,"landed":..,"docked":[..]}
// Numbers round-trip (%.17g); a non-finite number is written as null.
std::string VesselJson(OBJHANDLE vessel);

// One line per vessel, in the host's index order.
std::string StateJson();

}  // namespace hostprog
