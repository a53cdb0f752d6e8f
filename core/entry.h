// core/entry.h — the module's exported entry points, as the host calls them.
#pragma once

#include "host/hostapi.h"

DLLCLBK void opcDLLInit(HINSTANCE hDLL);
DLLCLBK void opcDLLExit(HINSTANCE hDLL);
DLLCLBK void opcTimestep(double simt, double simdt, double mjd);
DLLCLBK void* __opcGetInterface();
