// core/glue.cpp — the host's standard module glue: the five-entry callback table the host reads at load.
//
// Entries, in order: opcOpenRenderViewport, opcCloseRenderViewport, opcTimestep, opcFocusChanged,
// opcTimeAccChanged. The host fills the table from the module's export list when it loads the module
// (a name that is not exported gives a null entry), then calls opcDLLInit. On Windows the DLL's own
// start-up routine does the same, as the host's SDK glue does.
#include "core/entry.h"

namespace {
void* callbackTable[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
}

DLLCLBK void* __opcGetInterface() { return callbackTable; }

#ifdef _WIN32
BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID) {
    static const char* const names[5] = {"opcOpenRenderViewport", "opcCloseRenderViewport", "opcTimestep",
                                         "opcFocusChanged", "opcTimeAccChanged"};
    if (reason == DLL_PROCESS_ATTACH) {
        for (int i = 0; i < 5; ++i)
            callbackTable[i] = reinterpret_cast<void*>(GetProcAddress(hModule, names[i]));
        opcDLLInit(hModule);
    } else if (reason == DLL_PROCESS_DETACH) {
        opcDLLExit(hModule);
    }
    return TRUE;
}
#endif
