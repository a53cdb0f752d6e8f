// sim/sim.h — control of the simulated host: the scene, the clock, frames and the displays, for the host program and tests.
//
// The module never includes this file; it reaches the host only through host/hostapi.h.
//
// What the host does, where the real simulator leaves it open:
// - Handles: a vessel's handle is its record's address; records of deleted vessels stay until Reset, so a
//   handle never names a second vessel within a run and oapiIsVessel tells whether it still exists.
// - Misuse is recorded, never fatal: any VESSEL method on a deleted vessel (or an unknown handle) records
//   "call on deleted vessel NAME" and returns a harmless default; oapiGetVesselInterface, oapiDeleteVessel
//   and oapiGetObjectName given a deleted vessel record "<call> on deleted vessel NAME".
// - oapiCreateVessel fails (null, no vessel, an error recorded) for an empty name ("invalid vessel name"), a
//   name already taken ("vessel name taken: NAME") or a class without config/<class>.cfg below the working
//   directory ("vessel class not found: CLASS"); letter case is ignored on every path component and '\' or
//   '/' names subdirectories. A created vessel has one docking port, lands when flightStatus bit 0 is set,
//   and becomes the focus when there was none.
// - A state whose referenceBody is not a body (null, a vessel) keeps the vessel's reference body (Earth for
//   a new vessel). DefSetState clears the landed flag; a landed vessel reports zero velocity.
// - Bodies stay where they are: Earth at the origin, Moon at its mean distance on +x, Sun far off on -x.
// - Motion (SetMotion): velocity Verlet under the reference body's gravity alone, plus thrust. Body axes:
//   +z forward, +x right, +y up; a body axis v points along Rx(o.x) * Ry(o.y) * Rz(o.z) * v in the reference
//   frame, o being VESSELSTATUS::orientation (so with zero orientation main thrust pushes along +z). Full
//   level gives 20 m/s^2 for THGROUP_MAIN (+z), 10 for THGROUP_RETRO (-z), 1 for each translation group
//   (ATT_RIGHT +x, ATT_LEFT -x, ATT_UP +y, ATT_DOWN -y, ATT_FORWARD +z, ATT_BACK -z); hover and rotation
//   groups do nothing and orientation never changes. Docked vessels move as one group led by its oldest
//   vessel, with the mean of the members' thrust (equal masses); the others keep their offsets and take
//   its velocity. Landed vessels rest, and so does everything docked to one; a vessel that reaches its
//   body's surface lands where it stood.
// - Errors() and Events() drop their oldest half beyond a million entries, so long runs stay bounded.
#pragma once

#include <string>
#include <vector>

#include "host/hostapi.h"
#include "platform/surface.h"

namespace sim {

// Empties the scene: no vessels, no registered modes, no open displays, no recorded errors or events,
// the virtual clock at 0.0, motion off, no frame callback. Sun, Earth and Moon always exist.
// Open pages are destroyed first (their destructors are module code: reset before unloading the module).
// The kind of clock (virtual or real) stays as chosen; the real clock restarts at 0.0.
void Reset();

// Clock: virtual (exactly 1/60 s per Frame, the default) or real time since Reset. Switching keeps the
// current reading, so oapiGetSysTime never goes back.
void SetVirtualClock(bool on);
// Virtual clock only (ignored on the real clock): set the clock to t seconds (tests use it to place frames
// exactly). Virtual time is t + frames / 60.0 from a frame count, so it never drifts.
void SetClock(double t);
double Now();

// Motion of vessels under gravity and thrust, each frame (off after Reset so that tests see exact states).
void SetMotion(bool on);

// The module's per-frame entry point (opcPreStep, as current hosts call; or opcTimestep), called once by
// every Frame.
typedef void (*TimestepFn)(double simt, double simdt, double mjd);
void SetTimestep(TimestepFn fn);

// One frame: advance the clock, move the vessels, call the module's timestep with (simt = the clock,
// simdt = 1/60 or the real time since the last frame, mjd = 51544.5 + simt / 86400).
void Frame();
// Frames until the clock has advanced by at least seconds (on the real clock, about one every 5 ms).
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
// or the body is unknown). The first vessel added becomes the focus vessel. A landed vessel rests.
OBJHANDLE AddVessel(const NewVessel& vessel);
void SetFocus(OBJHANDLE vessel);
void SetThrust(OBJHANDLE vessel, THGROUP_TYPE group, double level);  // level clamped to 0.0 .. 1.0
// Docks port portA of a to port portB of b; false when a port is out of range or taken.
bool Dock(OBJHANDLE a, UINT portA, OBJHANDLE b, UINT portB);
bool Undock(OBJHANDLE vessel, UINT port);
// Landing zeroes the velocity and the angular velocity.
void SetLanded(OBJHANDLE vessel, bool landed);
// Sets the whole state without recording an event; flightStatus bit 0 lands the vessel.
void SetStatus(OBJHANDLE vessel, const VESSELSTATUS& status);
// The state as GetStatus reports it (also the last one of a deleted vessel; zeros for anything else).
VESSELSTATUS Status(OBJHANDLE vessel);

// Vessels by name, in index order (the order oapiGetVesselByIndex gives).
std::vector<std::string> VesselNames();

// What the host recorded: errors (a vessel class without config/<class>.cfg, a call on a deleted vessel, ...)
// and events ("create NAME CLASS", "delete NAME", "undock NAME PORT", "state NAME"), oldest first.
const std::vector<std::string>& Errors();
const std::vector<std::string>& Events();
void ClearRecords();

// Displays. Open makes the display show the named mode for the focus vessel as the real host does: the
// mode's message procedure gets code 4 (wparam points to width, height and the vessel), and when it answers
// null code 1 (the size packed in wparam); the host then writes the font's cell (8 x 10) and its display
// pointer into the page's base and calls RecallStatus; Close destroys the page object through its virtual destructor.
bool ModeRegistered(const char* mode);
bool OpenDisplay(int display, DWORD width, DWORD height, const char* mode = "FlotillaMFD");
bool CloseDisplay(int display);
bool DisplayOpen(int display);
// Passes a key to the open page's ConsumeKeyBuffered; false when not consumed or no page is open.
bool Key(int display, DWORD key);
// Redraws the page on a fresh surface and returns it; null when no page is open.
const Surface* Draw(int display);

}  // namespace sim
