// bench/core_bench.cpp — the cost of one opcTimestep in which no timer fires.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "core/entry.h"
#include "core/state.h"
#include "sim/sim.h"

namespace {

// GL-01 tracked; no settings file and no page.
void LoadWithVessel() {
    benchsupport::EnterScratch("core");
    benchsupport::Load();
    benchsupport::AddShip("GL-01", benchsupport::kHome);
    flotilla::SetTrackedVessel(oapiGetFocusInterface());
}

// Disconnected, no page open: only the forced-update test and the reconnect comparison run.
void BM_IdleFrameDisconnected(benchmark::State& state) {
    LoadWithVessel();
    sim::SetClock(5.0);
    for (auto _ : state) opcTimestep(5.0, 0.0, 0.0);
    benchsupport::Unload();
}
BENCHMARK(BM_IdleFrameDisconnected);

// Connected with every stamp just set: the thrust test reads eight thruster groups and the timers compare.
void BM_IdleFrameConnected(benchmark::State& state) {
    LoadWithVessel();
    sim::SetClock(100.0);
    using namespace flotilla;
    connected = orbiterJoined = telemetryJoined = true;
    lastTelemetrySend = thrustSendStamp = pollStamp = joinStamp = pingStamp = reconnectStamp = 100.0;
    for (auto _ : state) opcTimestep(100.0, 0.0, 0.0);
    connected = false;
    benchsupport::Unload();
}
BENCHMARK(BM_IdleFrameConnected);

}  // namespace
