// hostprog/runtime.cpp — runs frames on the simulated host and keeps real-time runs at 60 frames a second.
#include "hostprog/runtime.h"

#include <thread>

#include "hostprog/flight_view.h"
#include "sim/sim.h"

namespace hostprog {

volatile std::sig_atomic_t stopRequested = 0;

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
// Clock readings within this of a target count as reaching it (sixtieths do not add up exactly).
constexpr double kClockSlack = 1e-9;

}  // namespace

Runtime::Runtime(const Options& options, FlightView* view)
    : options_(options), view_(view), nextFrame_(std::chrono::steady_clock::now()) {}

bool Runtime::Ended() {
    if (stopRequested || quit_) return true;
    return options_.runFor >= 0 && sim::InSession() && sim::Now() >= options_.runFor - kClockSlack;
}

bool Runtime::Frame() {
    if (Ended()) return false;
    if (sim::InSession()) sim::Frame();  // between sessions the host shows its launch window: no frames
    if (view_ && !view_->Tick()) quit_ = true;
    if (!options_.virtualClock) {
        auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kFrameSeconds));
        nextFrame_ += frame;
        auto now = std::chrono::steady_clock::now();
        if (nextFrame_ > now) std::this_thread::sleep_until(nextFrame_);
        else nextFrame_ = now;  // behind (a blocking connect): do not rush to catch up
    }
    return !Ended();
}

bool Runtime::Advance(double seconds) {
    const double target = sim::Now() + seconds;
    while (sim::Now() < target - kClockSlack)
        if (!Frame()) return false;
    return !Ended();
}

FrameDriver::Wait Runtime::RunUntil(bool (*done)(void*), void* context, double seconds) {
    const double deadline = sim::Now() + seconds;
    while (true) {
        if (done(context)) return Wait::Met;
        if (sim::Now() >= deadline - kClockSlack) return Wait::TimedOut;
        if (!Frame()) return done(context) ? Wait::Met : Wait::Stopped;
    }
}

void Runtime::RunToEnd() {
    if (!view_ && options_.runFor < 0) return;
    while (Frame()) {
    }
}

}  // namespace hostprog
