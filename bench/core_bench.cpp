// bench/core_bench.cpp — the cost of one opcTimestep in which no timer fires.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/entry.h"
#include "core/state.h"
#include "sim/sim.h"

namespace {

// A scratch working directory, so that the module's log and settings stay out of the caller's.
void EnterScratchDir() {
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/flotilla-bench-XXXXXX";
        dir = mkdtemp(pattern);
    }
    if (chdir(dir.c_str()) != 0) std::abort();
}

void LoadWithVessel() {
    EnterScratchDir();
    sim::Reset();
    sim::SetTimestep(&opcTimestep);
    opcDLLInit(nullptr);
    sim::NewVessel v;
    v.name = "GL-01";
    v.pos = {6771000, 0, 0};
    sim::AddVessel(v);
    flotilla::SetTrackedVessel(oapiGetFocusInterface());
}

// Disconnected, no page open: only the forced-update test and the reconnect comparison run.
void BM_IdleFrameDisconnected(benchmark::State& state) {
    LoadWithVessel();
    sim::SetClock(5.0);
    for (auto _ : state) opcTimestep(5.0, 0.0, 0.0);
    opcDLLExit(nullptr);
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
    opcDLLExit(nullptr);
}
BENCHMARK(BM_IdleFrameConnected);

}  // namespace
