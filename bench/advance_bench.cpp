// bench/advance_bench.cpp — applying a received state with its advance: the flight along the orbit alone, and a
// whole absolute and relative state message whose stamp is a fresh one (so that it is flown on by its age).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "core/entry.h"
#include "core/state.h"
#include "sim/sim.h"
#include "telemetry/advance.h"
#include "telemetry/sender.h"
#include "telemetry/telemetry.h"

namespace {

using benchsupport::kHome;

constexpr double kMu = 3.986004418e14;

void BM_FlyAlongOrbit(benchmark::State& state) {
    const double age = static_cast<double>(state.range(0)) / 1000.0;
    for (auto _ : state) {
        VECTOR3 p{6771000.0, 5000.0, 0.0}, v{1.0, 7672.0, 3.0};
        benchmark::DoNotOptimize(flotilla::FlyAlongOrbit(kMu, p, v, age));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_FlyAlongOrbit)->Arg(100)->Arg(2000)->Arg(10000);

std::string Message(char kind, const char* first, double x, int stamp) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "%c%s %f 5000.000000 0.000000 1.000000 7668.000000 0.000000 0.000000 0.000000 0.000000 "
                  "0.100000 0.200000 0.300000 %d deltaglider BobShip :DeltaGlider%s",
                  kind, first, x, stamp, kind == '!' ? " [ABS]" : "");
    return text;
}

// bob known and well placed, no forced update pending: each message is advanced, applied and printed.
void BM_ApplyAdvanced(benchmark::State& state) {
    const bool relative = state.range(0) != 0;
    benchsupport::EnterScratch("advance");
    benchsupport::WriteFile("config/DeltaGlider.cfg", "ClassName = DeltaGlider\n");
    benchsupport::WriteSettings("alice", 1);  // nothing listens on port 1
    benchsupport::Load();
    sim::SetClock(100.0);
    benchsupport::AddShip("AliceShip", kHome);
    sim::OpenDisplay(0, 256, 220);
    // 200 ms old: believable, so every message is flown on.
    int stamp = flotilla::SendStamp(flotilla::StateMomentMs() - 200);
    std::string abs = Message('!', "Earth", kHome.x, stamp);
    std::string rel = Message('?', "alice", 0.0, stamp);
    flotilla::HandleTelemetry(abs.c_str(), "bob");
    flotilla::forceUpdate = false;  // never served without a connection
    flotilla::forceUpdateStamp = -3.0;
    const std::string& text = relative ? rel : abs;
    for (auto _ : state) flotilla::HandleTelemetry(text.c_str(), "bob");
    state.SetLabel(relative ? "relative" : "absolute");
    benchsupport::Unload();
}
BENCHMARK(BM_ApplyAdvanced)->Arg(0)->Arg(1);

}  // namespace
