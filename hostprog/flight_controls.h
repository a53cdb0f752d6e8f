// hostprog/flight_controls.h — what the flight view's keys do to the scene: thrust, focus, docking.
#pragma once

#include <string>

#include "host/hostapi.h"

namespace hostprog {

// Acts on the focus vessel. Each action returns the line the view shows on its status line.
class FlightControls {
public:
    // Main and retro engines: a step of this size per key press.
    static constexpr double kThrustStep = 0.1;
    // A translation key fires its thrusters at full level for this long (host time); pressing it again,
    // or holding it so that the terminal repeats it, keeps them firing.
    static constexpr double kPulseSeconds = 0.5;
    // Docking needs the two this close (centre to centre: the simulated host has no port positions) and
    // moving slower than this relative to each other.
    static constexpr double kDockReach = 2.0;
    static constexpr double kDockSpeed = 0.5;

    std::string StepThrust(THGROUP_TYPE group, double delta);
    std::string Pulse(THGROUP_TYPE group);
    std::string CutThrust();
    std::string CycleFocus();
    std::string DockNearest();
    std::string UndockAll();
    // Ends the pulses whose time is up; call once a frame.
    void Update();
    // The translation group firing on the focus vessel, or -1.
    int ActivePulse() const;

private:
    struct Firing {
        OBJHANDLE vessel = nullptr;
        THGROUP_TYPE group = THGROUP_ATT_UP;
        double until = -1;  // host time; negative: none
    };
    void EndPulse();
    Firing pulse_;
};

// Short name of a thruster group: "main", "up", ...
const char* GroupName(THGROUP_TYPE group);

}  // namespace hostprog
