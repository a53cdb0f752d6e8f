// bench/log_bench.cpp — the console's log: one piece appended to flotilla.log (open, append, close), and one
// console text of three pieces through the page's AddLine (scroll-back and log).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

#include "bench/bench_support.h"
#include "core/entry.h"
#include "core/state.h"
#include "mfd/console.h"
#include "mfd/flotilla_mfd.h"
#include "sim/sim.h"

namespace {

// The module with its page open and no server (port 1 refuses at once), so that consoleMfd is set.
void LoadWithPage() {
    benchsupport::EnterScratch("log");
    benchsupport::WriteSettings("pilot", 1);
    benchsupport::Load();
    benchsupport::AddShip("PilotShip", benchsupport::kHome);
    sim::OpenDisplay(0, 256, 220);
    if (!flotilla::consoleMfd) std::abort();
}

void Unload(benchmark::State& state) {
    std::error_code ec;
    state.counters["log_bytes"] = static_cast<double>(std::filesystem::file_size(flotilla::kLogFile, ec));
    benchsupport::Unload();
}

void BM_LogPiece(benchmark::State& state) {
    LoadWithPage();
    for (auto _ : state) flotilla::LogPiece("bob position error: 0.01km");
    Unload(state);
}
BENCHMARK(BM_LogPiece);

void BM_AddLine(benchmark::State& state) {
    LoadWithPage();
    const char* line = "MSG: carol: meet me at the station, docking port two, in about ten minutes from now";
    char text[128];
    for (auto _ : state) {
        std::strcpy(text, line);  // AddLine blanks control bytes in place
        flotilla::consoleMfd->AddLine(text, flotilla::kYellow);
    }
    state.SetLabel("3 pieces");
    Unload(state);
}
BENCHMARK(BM_AddLine);

}  // namespace
