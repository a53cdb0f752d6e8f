// hostprog/runtime.h — the frame loop: 60 frames per second of host time, paced in real time or run flat out.
#pragma once

#include <chrono>
#include <csignal>

#include "hostprog/options.h"
#include "hostprog/script.h"

namespace hostprog {

class FlightView;

// Set by SIGINT and SIGTERM: the run ends at the next frame.
extern volatile std::sig_atomic_t stopRequested;

class Runtime : public FrameDriver {
public:
    Runtime(const Options& options, FlightView* view);

    // One frame: the host's step and the module's timestep, then the flight view, then pacing.
    // False once the run must end (run-for reached, q pressed, a signal).
    bool Frame();
    bool Advance(double seconds) override;
    Wait RunUntil(bool (*done)(void*), void* context, double seconds) override;
    // Frames until the run must end; returns at once when there is no limit and no one to quit
    // (headless without --run-for).
    void RunToEnd();
    // True when the run has to end now.
    bool Ended();

    DWORD Width() const override { return options_.width; }
    DWORD Height() const override { return options_.height; }

private:
    const Options& options_;
    FlightView* view_;
    bool quit_ = false;
    std::chrono::steady_clock::time_point nextFrame_;
};

}  // namespace hostprog
