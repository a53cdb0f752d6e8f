// bench/telemetry_bench.cpp — the telemetry exchange: one received state message, one send among many vessels,
// and class resolution on a large configuration tree against the literal walk of the whole tree.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "core/entry.h"
#include "core/state.h"
#include "sim/sim.h"
#include "telemetry/class_resolve.h"
#include "telemetry/telemetry.h"
#include "tests/support/config_walk.h"

namespace {

using benchsupport::kHome;

// The module loaded as "alice" in a scratch directory, its page open on the focus vessel "AliceShip".
void LoadAsAlice(int port) {
    benchsupport::EnterScratch("telemetry");
    benchsupport::WriteFile("config/DeltaGlider.cfg", "ClassName = DeltaGlider\n");
    benchsupport::WriteSettings("alice", port);
    benchsupport::Load();
    sim::SetClock(100.0);
    benchsupport::AddShip("AliceShip", kHome);
    sim::OpenDisplay(0, 256, 220);
}

// bob known and well placed, no forced update pending: each message is applied and printed.
void ReceiveSetup(const char* first) {
    LoadAsAlice(1);  // nothing listens on port 1: the page shows "disconnected"
    flotilla::HandleTelemetry(first, "bob");
    flotilla::forceUpdate = false;  // never served without a connection
    flotilla::forceUpdateStamp = -3.0;
}

const char* kAbsolute =
    "!Earth 6771000.000000 5000.000000 0.000000 1.000000 7668.000000 0.000000 0.000000 0.000000 0.000000 0.100000 "
    "0.200000 0.300000 123456 deltaglider BobShip :DeltaGlider [ABS]";
const char* kRelative =
    "?alice 0.000000 5000.000000 0.000000 1.000000 7668.000000 0.000000 0.000000 0.000000 0.000000 0.100000 "
    "0.200000 0.300000 123456 deltaglider BobShip :DeltaGlider";

void BM_HandleTelemetryAbsolute(benchmark::State& state) {
    ReceiveSetup(kAbsolute);
    for (auto _ : state) flotilla::HandleTelemetry(kAbsolute, "bob");
    benchsupport::Unload();
}
BENCHMARK(BM_HandleTelemetryAbsolute);

void BM_HandleTelemetryRelative(benchmark::State& state) {
    ReceiveSetup(kAbsolute);
    for (auto _ : state) flotilla::HandleTelemetry(kRelative, "bob");
    benchsupport::Unload();
}
BENCHMARK(BM_HandleTelemetryRelative);

// 400 nicknames sending their state twice, twenty texts and a frame at a time (about one socket read a frame):
// the longest of those frames and the copies in the host at the end (at most 20).
void BM_CrowdOf400Senders(benchmark::State& state) {
    double worstMs = 0.0;
    size_t copies = 0;
    for (auto _ : state) {
        LoadAsAlice(1);
        sim::SetMotion(false);
        auto start = std::chrono::steady_clock::now();
        char text[300];
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 400; ++i) {
                std::string sender = "crowd" + std::to_string(i);
                snprintf(text, sizeof text,
                         "!Earth 6771000.000000 %d.000000 0.000000 0.000000 7668.000000 0.000000 0.000000 0.000000 "
                         "0.000000 0.100000 0.200000 0.300000 123456 deltaglider Ship :DeltaGlider [ABS]",
                         1000 + i);
                flotilla::HandleTelemetry(text, sender.c_str());
                if (i % 20 != 19) continue;
                sim::Frame();
                auto now = std::chrono::steady_clock::now();
                worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(now - start).count());
                start = now;
            }
        }
        copies = sim::VesselNames().size() - 1;
        benchsupport::Unload();
    }
    state.counters["worst_frame_ms"] = worstMs;
    state.counters["copies"] = static_cast<double>(copies);
}
BENCHMARK(BM_CrowdOf400Senders)->Unit(benchmark::kMillisecond)->Iterations(3);

// 200 vessels, 20 of them remote copies around Earth (one 9 km away), the rest local; a relative send.
void BM_SendTelemetry200Vessels(benchmark::State& state) {
    benchsupport::DrainServer server;
    LoadAsAlice(server.port());
    VESSELSTATUS any{};
    for (int i = 0; i < 199; ++i) {
        std::string name = (i % 10 == 0 ? "peer" : "local") + std::to_string(i);
        benchsupport::AddShip(name, {kHome.x, 9000.0 + 1000.0 * i, (i % 3) * 500.0}, i % 7 == 3 ? "Moon" : "Earth");
        if (i % 10 == 0) flotilla::AddRemoteVessel(name.c_str(), nullptr, any);
    }
    flotilla::telemetryJoined = true;  // the join exchange is not what is measured
    double now = 100.0;
    for (auto _ : state) {
        now += 2.0;  // clear of the 1.5 s rate limit
        sim::SetClock(now);
        flotilla::SendTelemetry();
    }
    benchsupport::Unload();
}
BENCHMARK(BM_SendTelemetry200Vessels);

// A configuration tree of 20,000 files: 40 directories of 10 subdirectories of 50 files, in mixed case.
const std::string& ConfigTree() {
    static std::string root;
    if (root.empty()) {
        root = benchsupport::ScratchDir("telemetry-tree") + "/config";
        benchsupport::WriteNestedTree(root);
    }
    return root;
}

const char* kPresent = "vendor37\\SUB8\\ship41";
const char* kMissing = "vendor37\\SUB8\\ship99";

void ResolveFast(benchmark::State& state, const char* cls, bool expected) {
    const std::string& root = ConfigTree();
    for (auto _ : state) {
        bool found = flotilla::HasClassFile(root.c_str(), cls);
        if (found != expected) state.SkipWithError("wrong answer");
        benchmark::DoNotOptimize(found);
    }
}

void ResolveLiteral(benchmark::State& state, const char* cls, bool expected) {
    const std::string& root = ConfigTree();
    for (auto _ : state) {
        bool found = testsupport::ConfigWalk().Find(root.c_str(), cls);
        if (found != expected) state.SkipWithError("wrong answer");
        benchmark::DoNotOptimize(found);
    }
}

void BM_ResolveClassPresent(benchmark::State& s) { ResolveFast(s, kPresent, true); }
void BM_ResolveClassMissing(benchmark::State& s) { ResolveFast(s, kMissing, false); }
void BM_LiteralWalkPresent(benchmark::State& s) { ResolveLiteral(s, kPresent, true); }
void BM_LiteralWalkMissing(benchmark::State& s) { ResolveLiteral(s, kMissing, false); }
BENCHMARK(BM_ResolveClassPresent);
BENCHMARK(BM_ResolveClassMissing);
BENCHMARK(BM_LiteralWalkPresent);
BENCHMARK(BM_LiteralWalkMissing);

// The two searches timed side by side; the counter is how many times faster the path-guided one is.
void BM_ResolveClassRatio(benchmark::State& state) {
    const std::string& root = ConfigTree();
    const char* cls = state.range(0) ? kPresent : kMissing;
    double fast = 0, literal = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(flotilla::HasClassFile(root.c_str(), cls));
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(testsupport::ConfigWalk().Find(root.c_str(), cls));
        auto t2 = std::chrono::steady_clock::now();
        fast += std::chrono::duration<double>(t1 - t0).count();
        literal += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["walk_over_guided"] = fast > 0 ? literal / fast : 0;
    state.SetLabel(state.range(0) ? "present class" : "missing class");
}
BENCHMARK(BM_ResolveClassRatio)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
