// hostprog/scene.h — puts the starting vessels into the simulated host: a scenario's, or the built-in one.
#pragma once

#include <string>

#include "hostprog/scenario.h"

namespace hostprog {

// The built-in scene: "GL-01" of class DeltaGlider in a 400 km circular orbit of Earth, placed by UTC
// (EPOCH 0: at (r, 0, 0) at 1970-01-01 00:00 UTC).
Scenario DefaultScenario();

// The scenario as it stands at a UTC time (seconds since 1970): each vessel of a scenario with an EPOCH is
// moved along its orbit from the epoch to that time. Landed vessels, and vessels not on a closed orbit clear
// of their body, stay as written; so does a scenario without an EPOCH.
Scenario AtUtc(const Scenario& scenario, double utcSeconds);
// The current UTC time, seconds since 1970-01-01 00:00 UTC.
double UtcNow();

// Adds the scenario's vessels and gives the focus to its focus vessel. False with a message when the
// host refuses a vessel.
bool BuildScene(const Scenario& scenario, std::string& error);

// Creates config/<cls>.cfg in the working directory when it is missing, so that the class exists for
// other users' copies too.
void EnsureClassFile(const std::string& cls);

}  // namespace hostprog
