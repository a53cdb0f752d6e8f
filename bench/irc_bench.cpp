// bench/irc_bench.cpp — the IRC client's costs: DispatchLines on a realistic mix of server lines, chat and
// telemetry, and a socket poll when nothing is waiting.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "core/entry.h"
#include "core/state.h"
#include "irc/irc.h"
#include "sim/sim.h"
#include "telemetry/format.h"

namespace {

using benchsupport::DrainServer;

// The module loaded, a vessel tracked, connected to the sink, with or without an open page.
void ConnectToSink(DrainServer& sink, bool page) {
    benchsupport::EnterScratch("irc");
    benchsupport::WriteSettings("pilot", sink.port());
    benchsupport::Load();
    benchsupport::AddShip("GL-01", benchsupport::kHome);
    if (page)
        sim::OpenDisplay(0, 256, 220);
    else
        flotilla::Connect(nullptr);
    if (!flotilla::connected) std::abort();
    flotilla::telemetryJoined = flotilla::orbiterJoined = true;
}

std::string TelemetryLine(const char* sender, double x) {
    flotilla::StateVectors v{{x, 1204.5, -330.25}, {12.5, 7660.75, -0.25}, {0.001, 0.002, 0.003}, {1.57, 0.78, 3.14}};
    char text[flotilla::kTextSize];
    flotilla::FormatAbsolute(text, sizeof text, "Earth", v, 1700000000, sender, "DeltaGlider", nullptr);
    return std::string(":") + sender + "!~" + sender + "@127.0.0.1 PRIVMSG #Telemetry :" + text + "\r\n";
}

// One read's worth of a busy channel: mostly telemetry from three peers, some chat, private messages,
// pings and the server's own lines.
std::string Mix(int* lines) {
    std::string text;
    text += TelemetryLine("alpha", 6771000.0);
    text += ":irc.test 372 pilot :- Welcome to the test network, enjoy your flight\r\n";
    text += TelemetryLine("bravo", 6772000.0);
    text += ":carol!~carol@127.0.0.1 PRIVMSG #Orbiter :anyone up for a docking at the station?\r\n";
    text += TelemetryLine("charlie", 6773000.0);
    text += "PING :irc.test\r\n";
    text += ":dave!~dave@127.0.0.1 JOIN :#Telemetry\r\n";
    text += TelemetryLine("alpha", 6771010.0);
    text += ":erin!~erin@127.0.0.1 PRIVMSG pilot :see you in orbit\r\n";
    text += ":frank!~frank@127.0.0.1 PRIVMSG pilot :\x01PING 1700000000\x01\r\n";
    text += ":grace!~grace@127.0.0.1 QUIT :Client closed connection\r\n";
    text += TelemetryLine("bravo", 6772010.0);
    *lines = 12;
    return text;
}

void BM_DispatchLines(benchmark::State& state) {
    DrainServer sink;
    ConnectToSink(sink, state.range(0) != 0);
    int lines = 0;
    std::string text = Mix(&lines);
    for (auto _ : state) flotilla::DispatchLines(text.c_str());
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetLabel(state.range(0) ? "page open (console and log)" : "no page");
}
BENCHMARK(BM_DispatchLines)->Arg(0)->Arg(1);

void BM_PollSocketNothingWaiting(benchmark::State& state) {
    DrainServer sink;
    ConnectToSink(sink, false);
    flotilla::PollSocket();  // nothing has been sent to the module
    for (auto _ : state) flotilla::PollSocket();
    if (!flotilla::connected) state.SkipWithError("connection lost");
}
BENCHMARK(BM_PollSocketNothingWaiting);

}  // namespace
