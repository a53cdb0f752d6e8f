// winhost/host.h — the Windows test host (Orbiter.exe): the parts its files share.
//
// A small stand-in for the simulator on Windows, built in the simulator's ABI with the C runtime and Win32
// only. It exports the host interface of host/hostapi.h under the host's own names, loads flotilla.dll
// with LoadLibrary, calls its per-frame entry point in real time, opens its page the way the simulator
// does, and follows a script (see main.cpp).
#pragma once

#include "host/hostapi.h"

namespace winhost {

// ---- world: bodies, vessels and the clock (world.cpp) ---------------------------------------------------
// The test host flies nothing: a vessel stays where it was put (by the scenario, or the module).
constexpr int kMaxVessels = 64;   // slots are never reused, so a stale handle never names a new vessel
constexpr int kNameSize = 64;

// The vessel with this name, or null.
OBJHANDLE FindVessel(const char* name);
// Adds a vessel without asking for a class file (the scenario's own vessels); null when it cannot.
OBJHANDLE AddVessel(const char* name, const char* cls, const VESSELSTATUS& status);
void SetFocus(OBJHANDLE vessel);
// Prints every vessel as one JSON line each.
void PrintState();

// Real seconds since the host started (QueryPerformanceCounter).
double RealSeconds();

// Reads a scenario file: blocks "VESSEL name class" ... "END" with BODY, POS x y z, VEL x y z, FOCUS and
// PORTS n (read and not used). False with a message on the first bad line.
bool LoadScenario(const char* path);

// ---- frames (frames.cpp) ----------------------------------------------------------------------------------
// Looks up the module's per-frame entry points; false when it has none the simulator calls.
bool BindFrameCalls(HMODULE module);
// One frame: advance the clock by the real time since the last one, call the module,
// redraw the page once a second, then sleep until the next frame is due.
void RunFrame();
// Frames for this many seconds of real time.
void RunFor(double seconds);
// "frames": the frames run and the longest time the module's calls took in one, since the last report.
void PrintFrames();
// Frames until flotilla.log holds a line containing text, or seconds have passed; true when found.
bool RunUntilLogged(const char* text, double seconds);

// ---- script (script.cpp) ----------------------------------------------------------------------------------
// Starts reading script lines from a file, or from standard input when path is "-".
bool OpenScript(const char* path);
// Runs frames and the script's commands until the script quits or ends; the exit code.
int RunScript();

// ---- displays: the module's page on display 0 (displays.cpp, drawing.cpp) ---------------------------------
// Opens the registered mode's page as the simulator does; false (with a message printed) when it fails.
bool OpenPage(DWORD width, DWORD height);
// Destroys the page through its virtual destructor.
void ClosePage();
bool PageOpen();
// Hands a key to the page; what ConsumeKeyBuffered answered.
bool PageKey(DWORD key);
// Redraws the page into the display's memory device context and records the text drawn.
void DrawPage();
// Prints the last drawing: the title line, then one "#RRGGBB text" line per text drawn.
void PrintPage();
// Writes the display's picture as a BMP file.
bool SavePicture(const char* path);

// Makes the module's text calls (TextOutA, SetTextColor in its gdi32 imports) go through the recorder.
bool RecordTextCalls(HMODULE module);
// Recorder: forget the last drawing, and note a title.
void ClearRecord();
void RecordTitle(const char* title);

// Replies to script commands go to stdout, events (vessels made, pages opened, module messages) to stderr;
// both are flushed at once, since a test reads them as they come.
void Say(const char* format, ...);
void Note(const char* format, ...);

}  // namespace winhost
