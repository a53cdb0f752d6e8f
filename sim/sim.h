// sim/sim.h — control of the simulated host: sessions, the clock, frames, pause, the scene and the displays, for
// the host program and tests.
//
// The module never includes this file; it reaches the host only through host/hostapi.h.
//
// The host lives as the real one does (the shared rules are in hostrules/):
// - Sessions: StartSession restarts the clock at 0 and calls opcOpenRenderViewport; EndSession calls
//   opcCloseRenderViewport, closes every page (closed message, then its destructor) and destroys every vessel.
//   Registered modes and the loaded module stay. Reset is a fresh world in which frames run at once
//   (InSession is false until StartSession: tests need no session, the host program starts one).
// - Clock: oapiGetSysTime sums the frames' steps since the session started, each capped at 0.1 s, the first
//   three 0.01 s each; it runs on while paused. The simt the module gets sums only the unpaused frames.
// - Frames: opcPreStep(simt, simdt) with the time of the states as they stand and the step about to be taken,
//   then the vessels move, then opcPostStep(simt + simdt); vessels deleted meanwhile go at the frame's end,
//   each after opcDeleteVessel. While paused a frame only advances the clock.
// - oapiDeleteVessel marks the vessel: it stays (oapiIsVessel true) until the end of the next running frame.
//   Its VESSEL interface object is then freed, so a VESSEL* kept past that points to freed memory.
// - oapiCreateVessel needs config/vessels/<class>.cfg or config/<class>.cfg below the working directory
//   (letter case ignored on every component, '\\' or '/' naming subdirectories). Without either it writes
//   ">>> TERMINATING <<<" to the host log and ends the process with exit code 1, as the real host does.
//   An empty name ("invalid vessel name") or a name already taken exactly ("vessel name taken: NAME")
//   is refused with null and an error recorded. A created vessel has one docking port, lands when
//   flightStatus bit 0 is set, and becomes the focus when there was none.
// - Lookup by name ignores letter case and finds the first vessel in index order; oapiGetObjectByName finds
//   bodies and vessels; oapiGetObjectType gives 3 for the Sun, 4 for Earth and Moon, 10 for a live vessel.
// - The old oapiRegisterMFDMode writes "Obsolete API function used" to the host log once per process.
// - Handles: a vessel's handle is its record's address; records of deleted vessels stay until Reset, so a
//   handle never names a second vessel within a run and oapiIsVessel tells whether it still exists.
// - Misuse through a handle is recorded, never fatal: oapiGetVesselInterface, oapiDeleteVessel and
//   oapiGetObjectName given a deleted vessel record "<call> on deleted vessel NAME".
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
// - Errors(), Events() and HostLog() drop their oldest half beyond a million entries, so long runs stay bounded.
#pragma once

#include <string>
#include <vector>

#include "host/hostapi.h"
#include "platform/surface.h"

namespace sim {

// Empties the scene: no vessels, no registered modes, no open displays, no recorded errors, events or log
// lines, the clock at 0.0, not paused, motion off, no callbacks, no session started. Sun, Earth and Moon
// always exist. Open pages are destroyed first (their destructors are module code: reset before unloading
// the module). The kind of clock (virtual or real) stays as chosen.
void Reset();

// The module's callbacks, each called only when set (the host looks each up by its exported name).
typedef void (*TimestepFn)(double simt, double simdt, double mjd);
struct Callbacks {
    TimestepFn preStep = nullptr;   // opcPreStep
    TimestepFn postStep = nullptr;  // opcPostStep
    void (*pause)(bool paused) = nullptr;                                          // opcPause
    void (*focusChanged)(OBJHANDLE newFocus, OBJHANDLE oldFocus) = nullptr;        // opcFocusChanged
    void (*timeAccChanged)(double newWarp, double oldWarp) = nullptr;              // opcTimeAccChanged
    void (*deleteVessel)(OBJHANDLE vessel) = nullptr;                              // opcDeleteVessel
    void (*openViewport)(HWND window, DWORD width, DWORD height, BOOL fullscreen) = nullptr;  // opcOpenRenderViewport
    void (*closeViewport)() = nullptr;                                             // opcCloseRenderViewport
};
void SetCallbacks(const Callbacks& callbacks);
const Callbacks& GetCallbacks();
// Sets only the per-frame call opcPreStep, keeping the others.
void SetTimestep(TimestepFn fn);

// Sessions. StartSession ends a running one first, restarts the clock at 0 (not paused) and calls
// opcOpenRenderViewport(null, width, height, false); add the session's vessels before it, as the host loads
// its scenario first. EndSession calls opcCloseRenderViewport, closes every page (closed message, then the
// destructor) and destroys every vessel without opcDeleteVessel; nothing happens when no session runs.
void StartSession(DWORD width = 1024, DWORD height = 768);
void EndSession();
bool InSession();

// Pause: opcPause on every change; while paused, frames advance the clock only.
void Pause(bool paused);
bool Paused();
// Time acceleration: opcTimeAccChanged(new, old) on a change. It does not change the steps.
void SetTimeAcc(double warp);

// Clock: virtual (1/60 s per frame past the start-up frames, the default) or real (each frame's real
// duration, capped). Switching keeps the current reading, so oapiGetSysTime never goes back.
void SetVirtualClock(bool on);
// Virtual clock only (ignored on the real clock): set the clock and the simulation time to t seconds, past
// the start-up frames (tests use it to place frames exactly). Virtual time is t + frames / 60.0 from a
// frame count, so it never drifts.
void SetClock(double t);
double Now();       // oapiGetSysTime
double SimTime();   // the simt of the next opcPreStep

// Motion of vessels under gravity and thrust, each frame (off after Reset so that tests see exact states).
void SetMotion(bool on);

// Real clock only: a slow frame's step is capped as the simulator caps it, which leaves the scene behind the
// wall clock. With this on, the vessels are flown on by what the capped steps left out, at the end of that
// frame, so that a scene placed by UTC stays on UTC for the whole run; the host clock stays capped.
void KeepRealTime(bool on);

// One frame: the clock advances; unless paused, opcPreStep(simt, simdt, mjd = 51544.5 + simt / 86400), the
// vessels move, opcPostStep(simt + simdt, ...), then the vessels deleted meanwhile go.
void Frame();
// Frames until the clock has advanced by at least seconds (on the real clock, about one every 5 ms). While
// paused this lets host time pass without per-frame calls.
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

// What the host recorded: errors (a call on a deleted vessel, ...), events ("create NAME CLASS",
// "delete NAME" when the vessel goes, "undock NAME PORT", "state NAME") and its log lines, oldest first.
const std::vector<std::string>& Errors();
const std::vector<std::string>& Events();
const std::vector<std::string>& HostLog();
void ClearRecords();

// Displays. Open makes the display show the named mode for the focus vessel as the real host does: the
// mode's message procedure gets code 4 (wparam points to width, height and the mode's MFDMODESPECEX
// record), and when it answers null code 1 (the size packed in wparam); the host then writes the font's
// cell (8 x 10) and its display pointer into the page's base and calls RecallStatus. Close sends code 2
// (closed) and destroys the page object through its virtual destructor. Displays are independent: any
// number open at once, opened and closed in any order.
bool ModeRegistered(const char* mode);
bool OpenDisplay(int display, DWORD width, DWORD height, const char* mode = "FlotillaMFD");
bool CloseDisplay(int display);
bool DisplayOpen(int display);
// Passes a key to the open page's ConsumeKeyBuffered; false when not consumed or no page is open.
bool Key(int display, DWORD key);
// Redraws the page on a fresh surface and returns it; null when no page is open.
const Surface* Draw(int display);

}  // namespace sim
