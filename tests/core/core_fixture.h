// tests/core/core_fixture.h — the module on the simulated host with recording stand-ins for IRC and telemetry.
#pragma once

#include <cmath>

#include "core/state.h"
#include "fakes.h"
#include "mfd/flotilla_mfd.h"
#include "support/module_fixture.h"

class CoreTest : public testsupport::ModuleTest {
protected:
    void SetUpFiles() override { fakes::Reset(); }
    // A user's settings file, so that the start says nothing about a missing one.
    void WriteSettings(const std::string& text = "Ace 0 0 CLIENT\n") { dir_.Write("netMFD.ini", text); }

    // Opens the page on display 0 for a vessel, with the connection attempt succeeding or failing.
    void OpenPage(bool connect, int display = 0) {
        fakes::connectResult = connect ? 0 : -1;
        if (sim::VesselNames().empty()) ship_ = AddShip("GL-01");
        ASSERT_TRUE(sim::OpenDisplay(display, 256, 220));
    }
    // Runs one frame with the clock at exactly t.
    void FrameAt(double t) {
        sim::SetClock(t);
        opcPreStep(t, 0.0, 0.0);
    }
    OBJHANDLE ship_ = nullptr;

public:
    static constexpr double kFrame = 1.0 / 60.0;
};

// Every interval between consecutive calls lies within one frame above the period, never at or below it.
inline void ExpectPeriod(const std::vector<fakes::Call>& calls, double period, double firstStamp = 0.0) {
    ASSERT_FALSE(calls.empty());
    double previous = firstStamp;
    for (const fakes::Call& c : calls) {
        double gap = c.time - previous;
        EXPECT_GT(gap, period) << "at " << c.time;
        EXPECT_LE(gap, period + CoreTest::kFrame + 1e-9) << "at " << c.time;
        previous = c.time;
    }
}
