// sim/clock.cpp — the host clock (virtual or real), pause, frames and the module's per-frame calls.
#include <chrono>
#include <thread>

#include "hostrules/rules.h"
#include "sim/sim.h"
#include "sim/world.h"

using namespace sim::detail;

namespace sim {

static constexpr double kFrame = 1.0 / 60.0;
static constexpr double kMjdAtZero = 51544.5;

void SetVirtualClock(bool on) {
    World& w = W();
    if (on == w.virtualClock) return;
    // Switching keeps the readings where they are, so that the clock never runs backwards.
    w.sysBase = Now();
    w.simBase = SimTime();
    w.sysFrames = w.simFrames = 0;
    w.virtualClock = on;
    w.lastFrame = std::chrono::steady_clock::now();
}

void SetClock(double t) {
    World& w = W();
    if (!w.virtualClock) return;
    w.sysBase = w.simBase = t;
    w.sysFrames = w.simFrames = 0;
    if (w.sessionFrames < hostrules::kStartFrames) w.sessionFrames = hostrules::kStartFrames;
}

// Whole frames are counted, not summed, so that the virtual clock does not drift.
double Now() {
    const World& w = W();
    return w.sysBase + static_cast<double>(w.sysFrames) / 60.0;
}

double SimTime() {
    const World& w = W();
    return w.simBase + static_cast<double>(w.simFrames) / 60.0;
}

void SetMotion(bool on) { W().motion = on; }
void SetTimestep(TimestepFn fn) { W().callbacks.preStep = fn; }
void SetCallbacks(const Callbacks& callbacks) { W().callbacks = callbacks; }
const Callbacks& GetCallbacks() { return W().callbacks; }

void Pause(bool paused) {
    World& w = W();
    if (w.paused == paused) return;
    w.paused = paused;
    if (w.callbacks.pause) w.callbacks.pause(paused);
}

bool Paused() { return W().paused; }

void SetTimeAcc(double warp) {
    double& current = W().timeAcc;
    if (warp == current) return;
    double old = current;
    current = warp;
    if (W().callbacks.timeAccChanged) W().callbacks.timeAccChanged(warp, old);
}

// Advances the clock by one frame and returns the step; simt moves only while the simulation runs.
static double Tick(World& w) {
    double elapsed = kFrame;
    if (!w.virtualClock) {
        auto now = std::chrono::steady_clock::now();
        elapsed = std::chrono::duration<double>(now - w.lastFrame).count();
        w.lastFrame = now;
    }
    double step = hostrules::FrameStep(w.sessionFrames++, elapsed);
    if (!w.virtualClock && !w.paused && w.keepRealTime) w.lag += elapsed - step;
    bool whole = w.virtualClock && step == kFrame;
    if (whole) ++w.sysFrames;
    else w.sysBase += step;
    if (!w.paused) {
        if (whole) ++w.simFrames;
        else w.simBase += step;
    }
    return step;
}

static void RemoveMarked(const void* handle, void*) {
    World& w = W();
    Record* r = AnyRecord(handle);
    if (!r || !r->alive) return;
    if (w.callbacks.deleteVessel) w.callbacks.deleteVessel(r);
    if (!r->alive) return;  // the callback cannot undo the deletion, but it may not run it twice either
    Event("delete " + r->name);
    DeleteRecord(r, true);
}

void KeepRealTime(bool on) {
    World& w = W();
    w.keepRealTime = on;
    w.lag = 0.0;
}

void Frame() {
    World& w = W();
    double simt = SimTime();
    double dt = Tick(w);
    if (w.paused) return;
    const Callbacks cb = w.callbacks;  // a callback may change them (unloading the module)
    double mjd = kMjdAtZero + simt / 86400.0;
    if (cb.preStep) cb.preStep(simt, dt, mjd);
    if (w.motion && dt > 0) Move(dt);
    if (w.lag > 0) {  // a slow frame: the scene catches up with the wall clock the host's step left behind
        if (w.motion) Move(w.lag);
        w.simBase += w.lag;
        w.lag = 0.0;
    }
    double after = SimTime();
    if (cb.postStep) cb.postStep(after, dt, kMjdAtZero + after / 86400.0);
    hostrules::RunDeletions(w.deletions, &RemoveMarked, nullptr);
}

void Advance(double seconds) {
    World& w = W();
    if (!(seconds > 0)) return;
    double end = Now() + seconds - 1e-9;
    while (Now() < end) {
        Frame();
        if (!w.virtualClock) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// ---- sessions ---------------------------------------------------------------------------------------------

void StartSession(DWORD width, DWORD height) {
    World& w = W();
    if (w.inSession) EndSession();
    w.sysBase = w.simBase = 0.0;
    w.sysFrames = w.simFrames = w.sessionFrames = 0;
    w.lastFrame = std::chrono::steady_clock::now();
    w.lag = 0.0;
    w.paused = false;
    w.inSession = true;
    if (w.callbacks.openViewport) w.callbacks.openViewport(nullptr, width, height, 0);
}

void EndSession() {
    World& w = W();
    if (!w.inSession) return;
    w.inSession = false;
    if (w.callbacks.closeViewport) w.callbacks.closeViewport();
    CloseAllDisplays();
    hostrules::ClearDeletions(w.deletions);
    while (!w.vessels.empty()) DeleteRecord(w.vessels.back(), false);
    w.focus = nullptr;
    w.paused = false;
}

bool InSession() { return W().inSession; }

}  // namespace sim

double oapiGetSysTime() { return sim::Now(); }
