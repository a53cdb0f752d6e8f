// sim/sim.h — control of the simulated host: the scene, the clock, frames and the displays, for the host program and tests.
//
// The module never includes this file; it reaches the host only through host/hostapi.h.
#pragma once

#include <string>
#include <vector>

#include "host/hostapi.h"
#include "platform/surface.h"

namespace sim {

// Empties the scene: no vessels, no registered modes, no open displays, no recorded errors or events,
// the virtual clock at 0.0, motion off, no frame callback. Sun, Earth and Moon always exist.
void Reset();

// Clock: virtual (exactly 1/60 s per Frame, the default) or real time since Reset.
void SetVirtualClock(bool on);
// Virtual clock only: set the clock to t seconds (tests use it to place frames exactly).
void SetClock(double t);
double Now();

// Motion of vessels under gravity and thrust, each frame (off after Reset so that tests see exact states).
void SetMotion(bool on);

// The module's per-frame entry point (opcTimestep), called once by every Frame.
typedef void (*TimestepFn)(double simt, double simdt, double mjd);
void SetTimestep(TimestepFn fn);

// One frame: advance the clock, move the vessels, call the module's timestep.
void Frame();
// Frames until the clock has advanced by at least seconds.
void Advance(double seconds);

// Celestial bodies, found by name ("Sun", "Earth", "Moon").
OBJHANDLE Body(const char* name);
double BodyMu(OBJHANDLE body);      // gravitational parameter, m^3/s^2
double BodyRadius(OBJHANDLE body);  // mean radius, m

struct NewVessel {
    std::string name;
    std::string cls = "DeltaGlider";
    std::string body = "Earth";
    VECTOR3 pos{0, 0, 0};
    VECTOR3 vel{0, 0, 0};
    VECTOR3 ori{0, 0, 0};
    VECTOR3 avel{0, 0, 0};
    int ports = 1;
    bool landed = false;
};
// Adds a vessel as a scenario does: no class-file check. Returns its handle (null if the name is taken
// or the body is unknown). The first vessel added becomes the focus vessel.
OBJHANDLE AddVessel(const NewVessel& spec);
void SetFocus(OBJHANDLE vessel);
void SetThrust(OBJHANDLE vessel, THGROUP_TYPE group, double level);
// Docks port portA of a to port portB of b; false when a port is out of range or taken.
bool Dock(OBJHANDLE a, UINT portA, OBJHANDLE b, UINT portB);
bool Undock(OBJHANDLE vessel, UINT port);
void SetLanded(OBJHANDLE vessel, bool landed);
void SetStatus(OBJHANDLE vessel, const VESSELSTATUS& status);
VESSELSTATUS Status(OBJHANDLE vessel);

// Vessels by name, in index order (the order oapiGetVesselByIndex gives).
std::vector<std::string> VesselNames();

// What the host recorded: errors (a vessel class without config/<class>.cfg, a call on a deleted vessel, ...)
// and events ("create NAME CLASS", "delete NAME", "undock NAME PORT", "state NAME"), oldest first.
const std::vector<std::string>& Errors();
const std::vector<std::string>& Events();
void ClearRecords();

// Displays. Open makes the display show the named mode for the focus vessel by calling the mode's message
// procedure with code 1; Close destroys the page object through its virtual destructor.
bool ModeRegistered(const char* mode);
bool OpenDisplay(int display, DWORD width, DWORD height, const char* mode = "FlotillaMFD");
bool CloseDisplay(int display);
bool DisplayOpen(int display);
// Passes a key to the open page's ConsumeKeyBuffered; false when not consumed or no page is open.
bool Key(int display, DWORD key);
// Redraws the page on a fresh surface and returns it; null when no page is open.
const Surface* Draw(int display);

}  // namespace sim
