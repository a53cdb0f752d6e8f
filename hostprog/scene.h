// hostprog/scene.h — puts the starting vessels into the simulated host: a scenario's, or the built-in one.
#pragma once

#include <string>

#include "hostprog/scenario.h"

namespace hostprog {

// The built-in scene: "GL-01" of class DeltaGlider in a 400 km circular orbit of Earth.
Scenario DefaultScenario();

// Adds the scenario's vessels and gives the focus to its focus vessel. False with a message when the
// host refuses a vessel.
bool BuildScene(const Scenario& scenario, std::string& error);

// Creates config/<cls>.cfg in the working directory when it is missing, so that the class exists for
// other users' copies too.
void EnsureClassFile(const std::string& cls);

}  // namespace hostprog
