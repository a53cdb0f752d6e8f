// bench/sim_bench.cpp — the simulated host's own cost per frame: moving vessels, and lookups by name.
#include <benchmark/benchmark.h>

#include <string>

#include "sim/sim.h"

namespace {

// Vessels in low orbit, docked in pairs when asked, with motion on and no module callback.
void Fill(int count, bool docked) {
    sim::Reset();
    for (int i = 0; i < count; ++i) {
        sim::NewVessel v;
        v.name = "V" + std::to_string(i);
        v.pos = {6.771e6 + 20.0 * i, 0, 0};
        v.vel = {0, 7672.6, 0};
        sim::AddVessel(v);
    }
    if (docked)
        for (int i = 0; i + 1 < count; i += 2)
            sim::Dock(oapiGetVesselByIndex(i), 0, oapiGetVesselByIndex(i + 1), 0);
    sim::SetMotion(true);
}

void BM_FrameWithMotion(benchmark::State& state) {
    Fill(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) sim::Frame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    sim::Reset();
}
BENCHMARK(BM_FrameWithMotion)->Args({1, 0})->Args({21, 0})->Args({21, 1})->Args({200, 0});

void BM_VesselByName(benchmark::State& state) {
    Fill(static_cast<int>(state.range(0)), false);
    std::string last = "V" + std::to_string(state.range(0) - 1);
    for (auto _ : state) benchmark::DoNotOptimize(oapiGetVesselByName(last.c_str()));
    sim::Reset();
}
BENCHMARK(BM_VesselByName)->Arg(21)->Arg(200);

}  // namespace
