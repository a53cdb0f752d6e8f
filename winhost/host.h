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
constexpr int kMaxVessels = 256;  // slots are never reused, so a stale handle never names a new vessel
constexpr int kNameSize = 64;

// The vessel with this name (letter case ignored), or null.
OBJHANDLE FindVessel(const char* name);
// Adds a vessel without asking for a class file (the scenario's own vessels); null when it cannot.
OBJHANDLE AddVessel(const char* name, const char* cls, const VESSELSTATUS& status);
// Gives the focus to a live vessel (opcFocusChanged when it changes).
void SetFocus(OBJHANDLE vessel);
// Prints every vessel as one JSON line each.
void PrintState();
// Deletion at the end of a frame: MarkDeletion notes a live vessel, RunDeletions (at the end of a running
// frame) calls opcDeleteVessel for each and removes it. DestroyVessels removes every vessel at the end of a
// session, without opcDeleteVessel.
void MarkDeletion(OBJHANDLE vessel);
void RunDeletions();
void DestroyVessels();

// Real seconds since the host started (QueryPerformanceCounter).
double RealSeconds();

// Reads a scenario file: blocks "VESSEL name class" ... "END" with BODY, POS x y z, VEL x y z, FOCUS and
// PORTS n (read and not used). False with a message on the first bad line.
bool LoadScenario(const char* path);

// ---- frames and sessions (frames.cpp) ---------------------------------------------------------------------
// Looks up the module's callbacks by their exact names (null forgets them); false when it has no per-frame
// entry point the simulator calls.
bool BindFrameCalls(HMODULE module);
// The module's callbacks, called only when exported.
void FocusChanged(OBJHANDLE newFocus, OBJHANDLE oldFocus);
void VesselDeleted(OBJHANDLE vessel);
// A session: StartSession (after the scenario's vessels are in) restarts the clock at 0 and calls
// opcOpenRenderViewport; EndSession calls opcCloseRenderViewport, closes every page and destroys every vessel.
void StartSession();
void EndSession();
bool InSession();
// Pause and resume (opcPause on a change): no per-frame calls while paused; the clock runs on.
void SetPaused(bool paused);
// One frame: in a session, the clock advances by the frame's step (the real time since the last one, capped;
// the first three 0.01 s); unless paused, opcPreStep and opcPostStep, then the vessels deleted meanwhile go;
// the pages are redrawn once a second. Then it sleeps until the next frame is due.
void RunFrame();
// Frames for this many seconds of real time.
void RunFor(double seconds);
// "frames": the frames run and the longest time the module's calls took in one, since the last report.
void PrintFrames();
// Frames until flotilla.log holds a line containing text, or seconds have passed; true when found.
bool RunUntilLogged(const char* text, double seconds);

// ---- script (script.cpp) ----------------------------------------------------------------------------------
// The size of the pages the script's "open" makes.
void SetPageSize(DWORD width, DWORD height);
// Starts reading script lines from a file, or from standard input when path is "-".
bool OpenScript(const char* path);
// Runs frames and the script's commands until the script quits or ends; the exit code.
int RunScript();

// ---- displays: the module's pages (displays.cpp, drawing.cpp) -------------------------------------------
constexpr int kDisplays = 4;
// Opens the registered mode's page on a display as the simulator does; false (with a message printed) when
// it fails. A page already open there is closed first.
bool OpenPage(int display, DWORD width, DWORD height);
// The closed message, then the page's virtual destructor; nothing when none is open.
void ClosePage(int display);
void CloseAllPages();
bool PageOpen(int display);
// Hands a key to the page; what ConsumeKeyBuffered answered.
bool PageKey(int display, DWORD key);
// Redraws a page into its display's memory device context and records the text drawn; DrawPages redraws all.
void DrawPage(int display);
void DrawPages();
// Prints the last drawing: the title line, then one "#RRGGBB text" line per text drawn.
void PrintPage();
// Writes display 0's picture as a BMP file.
bool SavePicture(const char* path);

// ---- the module (main.cpp) --------------------------------------------------------------------------------
// Unloads the module (its pages closed first) and loads it again; false when it cannot be loaded.
bool ReloadModule();
// Ends a running session, adds the scenario's vessels (path null: the last scenario), starts the session and
// opens the page on display 0.
bool StartScene(const char* scenario);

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
