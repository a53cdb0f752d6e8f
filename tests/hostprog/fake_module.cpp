// tests/hostprog/fake_module.cpp — a stand-in plug-in that records what the host program does to it in fake.log.
//
// It exports opcDLLInit, opcDLLExit, __opcGetInterface, opcPreStep, opcPostStep, opcTimestep, opcFocusChanged,
// opcPause, opcDeleteVessel and the session calls opcOpenRenderViewport and opcCloseRenderViewport (not
// opcTimeAccChanged), counts frames in opcPreStep and calls of opcTimestep apart, registers a "FlotillaMFD"
// page (with the old record) that draws fixed coloured rows, and writes flotilla.log lines at its frames 120
// and 180 so that wait-log has something to find. Key 30 on its page creates a vessel "Made" of class
// "Ships\Probe" next to the focus vessel.
#include <cstdio>
#include <cstring>

#include "core/entry.h"

namespace {

void* callbackTable[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
int frames = 0;
int timestepCalls = 0;  // a host that calls opcPreStep must not call opcTimestep as well
int modeId = 0;

void Record(const char* text) {
    FILE* f = std::fopen("fake.log", "a");
    if (!f) return;
    std::fprintf(f, "%s\n", text);
    std::fclose(f);
}

void Log(const char* text) {
    FILE* f = std::fopen("flotilla.log", "a");
    if (!f) return;
    std::fprintf(f, "\"%s\"\n", text);
    std::fclose(f);
}

class FakePage : public MFD {
public:
    FakePage(DWORD w, DWORD h, VESSEL* v) : MFD(w, h, v) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "page opened %ux%u for %s", static_cast<unsigned>(w), static_cast<unsigned>(h),
                      v ? v->GetName() : "(none)");
        Record(buf);
    }
    ~FakePage() override { Record("page destroyed"); }
    void Update(HDC hDC) override {
        Title(hDC, "fake page");
        SetTextColor(hDC, 0x0000FF);
        TextOutA(hDC, 1, 10, "red row", 7);
        TextOutA(hDC, 1, 20, "", 0);
        SetTextColor(hDC, 0xFF0000);
        TextOutA(hDC, 1, 30, "blue row", 8);
        SetTextColor(hDC, 0x00FF80);
        TextOutA(hDC, 1, 40, "two\nlines", 9);
    }
    bool ConsumeKeyBuffered(DWORD key) override {
        char buf[32];
        std::snprintf(buf, sizeof buf, "key %u", static_cast<unsigned>(key));
        Record(buf);
        if (key == 30) {
            VESSELSTATUS status{};
            if (VESSEL* focus = oapiGetFocusInterface()) focus->GetStatus(status);
            status.position.y += 100;
            Record(oapiCreateVessel("Made", "Ships\\Probe", status) ? "created Made" : "no Made");
        }
        return true;
    }
};

OAPI_MSGTYPE FakeMsgProc(UINT msg, UINT, WPARAM wparam, LPARAM lparam) {
    if (msg != OAPI_MSG_MFD_OPENED) return 0;
    return reinterpret_cast<OAPI_MSGTYPE>(
        new FakePage(static_cast<DWORD>(wparam & 0xFFFF), static_cast<DWORD>((wparam >> 16) & 0xFFFF),
                     reinterpret_cast<VESSEL*>(lparam)));
}

}  // namespace

DLLCLBK void* __opcGetInterface() { return callbackTable; }

DLLCLBK void opcTimestep(double, double, double) { ++timestepCalls; }

DLLCLBK void opcPreStep(double, double, double) {
    ++frames;
    if (frames == 120) Log("fake tick 120");
    if (frames == 180) Log("fake tick 180");
}

DLLCLBK void opcPostStep(double, double, double) {}

DLLCLBK void opcFocusChanged(OBJHANDLE, OBJHANDLE) {}

DLLCLBK void opcPause(bool paused) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s frames=%d", paused ? "pause" : "resume", frames);
    Record(buf);
}

DLLCLBK void opcDeleteVessel(OBJHANDLE vessel) {
    char name[64] = "", buf[96];
    oapiGetObjectName(vessel, name, sizeof name);
    std::snprintf(buf, sizeof buf, "delete %s %s", name, oapiIsVessel(vessel) ? "alive" : "gone");
    Record(buf);
}

DLLCLBK void opcOpenRenderViewport(HWND, DWORD width, DWORD height, BOOL) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "viewport open %ux%u t=%g vessels=%u", static_cast<unsigned>(width),
                  static_cast<unsigned>(height), oapiGetSysTime(), static_cast<unsigned>(oapiGetVesselCount()));
    Record(buf);
}

DLLCLBK void opcCloseRenderViewport() { Record("viewport close"); }

DLLCLBK void opcDLLInit(HINSTANCE handle) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "init handle=%s table=%d%d%d%d%d timestep=%s focus=%s", handle ? "set" : "null",
                  callbackTable[0] != nullptr, callbackTable[1] != nullptr, callbackTable[2] != nullptr,
                  callbackTable[3] != nullptr, callbackTable[4] != nullptr,
                  callbackTable[2] == reinterpret_cast<void*>(&opcTimestep) ? "ours" : "other",
                  callbackTable[3] == reinterpret_cast<void*>(&opcFocusChanged) ? "ours" : "other");
    Record(buf);
    std::remove("flotilla.log");
    static MFDMODESPEC modeSpec = {"FlotillaMFD", 3, &FakeMsgProc};
    modeId = oapiRegisterMFDMode(modeSpec);
}

DLLCLBK void opcDLLExit(HINSTANCE handle) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "timestep calls=%d", timestepCalls);
    Record(buf);
    std::snprintf(buf, sizeof buf, "exit frames=%d", frames);
    Record(buf);
    oapiUnregisterMFDMode(modeId);
    Record("exit done");
}
