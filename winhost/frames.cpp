// winhost/frames.cpp — the module's callbacks, the host clock, sessions, pause and the frame loop.
#include <stdio.h>
#include <string.h>

#include "hostrules/rules.h"
#include "winhost/host.h"

namespace winhost {
namespace {

constexpr DWORD kFrameMs = 20;           // about 50 frames a second
constexpr double kRefreshSeconds = 1.0;  // the simulator's default display refresh
constexpr double kMjdAtStart = 51544.5;
constexpr DWORD kViewportWidth = 1024, kViewportHeight = 768;

// The module's callbacks, each looked up by its exact name and called only when exported.
struct Calls {
    void (*preStep)(double simt, double simdt, double mjd);
    void (*postStep)(double simt, double simdt, double mjd);
    void (*pause)(bool paused);
    void (*focusChanged)(OBJHANDLE newFocus, OBJHANDLE oldFocus);
    void (*timeAccChanged)(double newWarp, double oldWarp);
    void (*deleteVessel)(OBJHANDLE vessel);
    void (*openViewport)(HWND window, DWORD width, DWORD height, BOOL fullscreen);
    void (*closeViewport)();
};
Calls calls;

// The clock of the running session: sys runs always, sim only while not paused; both start at 0.
struct Clock {
    double sys, sim;
    long long frames;
    double lastFrame, lastDraw;  // real seconds
};
Clock hostClock;
bool inSession = false;
bool paused = false;
double longestCall = 0.0;  // the longest frame the module's calls took, in seconds ("frames" reports it)
long frameCount = 0;

template <typename T>
void Bind(HMODULE module, const char* name, T& slot) {
    slot = reinterpret_cast<T>(GetProcAddress(module, name));
}

}  // namespace

double RealSeconds() {
    static LARGE_INTEGER start, frequency;  // zero-initialised: no start-up code needed
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (frequency.QuadPart == 0) {
        QueryPerformanceFrequency(&frequency);
        start = now;
    }
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Current simulators call opcPreStep (and opcPostStep) and never opcTimestep.
bool BindFrameCalls(HMODULE module) {
    memset(&calls, 0, sizeof calls);
    if (!module) return false;
    Bind(module, "opcPreStep", calls.preStep);
    Bind(module, "opcPostStep", calls.postStep);
    Bind(module, "opcPause", calls.pause);
    Bind(module, "opcFocusChanged", calls.focusChanged);
    Bind(module, "opcTimeAccChanged", calls.timeAccChanged);
    Bind(module, "opcDeleteVessel", calls.deleteVessel);
    Bind(module, "opcOpenRenderViewport", calls.openViewport);
    Bind(module, "opcCloseRenderViewport", calls.closeViewport);
    if (!calls.preStep && GetProcAddress(module, "opcTimestep"))
        Note("host: the module exports opcTimestep only, which this host never calls\n");
    return calls.preStep || calls.postStep;
}

void FocusChanged(OBJHANDLE newFocus, OBJHANDLE oldFocus) {
    if (calls.focusChanged) calls.focusChanged(newFocus, oldFocus);
}

void VesselDeleted(OBJHANDLE vessel) {
    if (calls.deleteVessel) calls.deleteVessel(vessel);
}

// ---- sessions and pause -----------------------------------------------------------------------------------

void StartSession() {
    if (inSession) EndSession();
    memset(&hostClock, 0, sizeof hostClock);
    hostClock.lastFrame = RealSeconds();
    hostClock.lastDraw = -1.0;
    paused = false;
    inSession = true;
    Note("host: session started\n");
    if (calls.openViewport) calls.openViewport(nullptr, kViewportWidth, kViewportHeight, FALSE);
}

// As the simulator: the module hears of the end, every page goes (closed message, destructor), then the world.
void EndSession() {
    if (!inSession) return;
    inSession = false;
    if (calls.closeViewport) calls.closeViewport();
    CloseAllPages();
    DestroyVessels();
    paused = false;
    Note("host: session ended\n");
}

bool InSession() { return inSession; }

void SetPaused(bool on) {
    if (!inSession || on == paused) return;
    paused = on;
    Note("host: %s\n", on ? "paused" : "resumed");
    if (calls.pause) calls.pause(on);
}

// ---- frames -----------------------------------------------------------------------------------------------

void RunFrame() {
    double now = RealSeconds();
    if (inSession) {
        double step = hostrules::FrameStep(hostClock.frames++, now - hostClock.lastFrame);
        hostClock.lastFrame = now;
        hostClock.sys += step;
        if (!paused) {
            double simt = hostClock.sim;
            double callStart = RealSeconds();
            if (calls.preStep) calls.preStep(simt, step, kMjdAtStart + simt / 86400.0);
            hostClock.sim += step;
            if (calls.postStep) calls.postStep(hostClock.sim, step, kMjdAtStart + hostClock.sim / 86400.0);
            RunDeletions();
            double call = RealSeconds() - callStart;
            if (call > longestCall) longestCall = call;
            ++frameCount;
        }
        // The displays stay up while paused.
        if (hostClock.lastDraw < 0 || now - hostClock.lastDraw >= kRefreshSeconds) {
            DrawPages();
            hostClock.lastDraw = now;
        }
    }
    double spent = RealSeconds() - now;
    DWORD rest = spent * 1000.0 < kFrameMs ? kFrameMs - static_cast<DWORD>(spent * 1000.0) : 1;
    Sleep(rest);
}

void PrintFrames() {
    Say("frames %ld longest %.3f ms\n", frameCount, longestCall * 1000.0);
    frameCount = 0;
    longestCall = 0.0;
}

void RunFor(double seconds) {
    double end = RealSeconds() + seconds;
    do RunFrame();
    while (RealSeconds() < end);
}

}  // namespace winhost

double oapiGetSysTime() { return winhost::hostClock.sys; }
