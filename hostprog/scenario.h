// hostprog/scenario.h — the scenario file: one block per vessel, parsed from text into vessels to add.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace hostprog {

struct ScenarioVessel {
    sim::NewVessel vessel;
    bool focus = false;
    int line = 0;  // line of its VESSEL keyword
};

struct Scenario {
    std::vector<ScenarioVessel> vessels;
    int focusIndex = 0;  // the vessel marked FOCUS, else the first
    // EPOCH: the vessels' states are those at this UTC time (seconds since 1970-01-01 00:00 UTC), and a
    // real-time run moves them along their orbits to the current time.
    bool utc = false;
    double epoch = 0;
};

struct ScenarioError {
    int line = 0;
    std::string message;
};

// Parses a whole scenario. On the first bad line returns false with that line's number and a message.
bool ParseScenario(std::istream& in, Scenario& out, ScenarioError& error);
bool ParseScenarioText(const std::string& text, Scenario& out, ScenarioError& error);

// Most docking ports a scenario vessel may have.
constexpr int kMaxPorts = 64;

}  // namespace hostprog
