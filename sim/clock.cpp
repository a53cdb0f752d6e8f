// sim/clock.cpp — the host clock (virtual or real), frames and the module's per-frame callback.
#include <chrono>
#include <cmath>
#include <thread>

#include "sim/sim.h"
#include "sim/world.h"

using namespace sim::detail;

namespace sim {

static constexpr double kFrame = 1.0 / 60.0;

static double RealNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - W().realStart).count();
}

void SetVirtualClock(bool on) {
    World& w = W();
    if (on == w.virtualClock) return;
    // Switching keeps the clock where it is, so that it never runs backwards.
    double now = Now();
    w.virtualClock = on;
    if (on) {
        w.clockOffset = now;
        w.frames = 0;
    } else {
        w.realStart = std::chrono::steady_clock::now() - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                             std::chrono::duration<double>(now));
        w.lastReal = now;
    }
}

void SetClock(double t) {
    World& w = W();
    if (!w.virtualClock) return;
    w.clockOffset = t;
    w.frames = 0;
}

// Frames are counted, not summed, so that the virtual clock does not drift.
double Now() {
    const World& w = W();
    if (w.virtualClock) return w.clockOffset + static_cast<double>(w.frames) / 60.0;
    return RealNow();
}

void SetMotion(bool on) { W().motion = on; }
void SetTimestep(TimestepFn fn) { W().timestep = fn; }

void Frame() {
    World& w = W();
    double dt = kFrame;
    if (w.virtualClock) {
        ++w.frames;
    } else {
        double now = RealNow();
        dt = now - w.lastReal;
        w.lastReal = now;
    }
    if (w.motion && dt > 0) Move(dt);
    double simt = Now();
    if (w.timestep) w.timestep(simt, dt, 51544.5 + simt / 86400.0);
}

void Advance(double seconds) {
    World& w = W();
    if (!(seconds > 0)) return;
    if (w.virtualClock) {
        int64_t n = static_cast<int64_t>(std::ceil(seconds * 60.0 - 1e-9));
        for (int64_t i = 0; i < n; ++i) Frame();
        return;
    }
    double end = Now() + seconds;
    while (Now() < end) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace sim

double oapiGetSysTime() { return sim::Now(); }
