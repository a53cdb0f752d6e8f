// winhost/frames.cpp — the frame loop: the clock, the module's per-frame calls and the page's refresh.
#include <stdio.h>
#include <string.h>

#include "winhost/host.h"

namespace winhost {
namespace {

constexpr DWORD kFrameMs = 20;           // about 50 frames a second
constexpr double kRefreshSeconds = 1.0;  // the simulator's default display refresh
constexpr double kMjdAtStart = 51544.5;

typedef void (*FrameCall)(double simt, double simdt, double mjd);
FrameCall preStep = nullptr, postStep = nullptr;

double simTime = 0.0;
double lastFrame = -1.0, lastDraw = -1.0;
double longestCall = 0.0;  // the longest frame the module's calls took, in seconds ("frames" reports it)
long frameCount = 0;

bool Logged(const char* text) {
    FILE* f = fopen("flotilla.log", "r");
    if (!f) return false;
    char line[1024];
    bool found = false;
    while (!found && fgets(line, sizeof line, f)) found = strstr(line, text) != nullptr;
    fclose(f);
    return found;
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
    preStep = reinterpret_cast<FrameCall>(GetProcAddress(module, "opcPreStep"));
    postStep = reinterpret_cast<FrameCall>(GetProcAddress(module, "opcPostStep"));
    if (!preStep && GetProcAddress(module, "opcTimestep"))
        Note("host: the module exports opcTimestep only, which this host never calls\n");
    return preStep || postStep;
}

void RunFrame() {
    double now = RealSeconds();
    double dt = lastFrame < 0 ? 0.0 : now - lastFrame;
    lastFrame = now;
    simTime += dt;
    double mjd = kMjdAtStart + simTime / 86400.0;
    if (preStep) preStep(simTime, dt, mjd);
    if (postStep) postStep(simTime, dt, mjd);
    double call = RealSeconds() - now;
    if (call > longestCall) longestCall = call;
    ++frameCount;
    if (PageOpen() && (lastDraw < 0 || now - lastDraw >= kRefreshSeconds)) {
        DrawPage();
        lastDraw = now;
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

bool RunUntilLogged(const char* text, double seconds) {
    double end = RealSeconds() + seconds;
    while (!Logged(text)) {
        if (RealSeconds() >= end) return false;
        RunFrame();
    }
    return true;
}

}  // namespace winhost
