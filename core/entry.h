// core/entry.h — the module's exported entry points, as the host calls them.
#pragma once

#include "host/hostapi.h"

DLLCLBK void opcDLLInit(HINSTANCE hDLL);
DLLCLBK void opcDLLExit(HINSTANCE hDLL);
// The per-frame call: current hosts call opcPreStep, older ones opcTimestep; both run the same frame.
DLLCLBK void opcPreStep(double simt, double simdt, double mjd);
DLLCLBK void opcTimestep(double simt, double simdt, double mjd);
DLLCLBK void* __opcGetInterface();
// The host paused (true) or resumed (false) the simulation.
DLLCLBK void opcPause(bool pause);

// A host session starts (after its scenario is loaded) and ends; the module stays loaded across sessions.
DLLCLBK void opcOpenRenderViewport(HWND hWnd, DWORD width, DWORD height, BOOL fullscreen);
DLLCLBK void opcCloseRenderViewport();
// The host deletes this vessel at the end of the frame.
DLLCLBK void opcDeleteVessel(OBJHANDLE hVessel);
