// bench/frame_bench.cpp — one connected frame in which the 0.11 s socket poll fires, with nothing waiting and
// with a few lines waiting (a server PING, a chat line and two peers' state messages), the page open.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "core/entry.h"
#include "core/state.h"
#include "sim/sim.h"

namespace {

using benchsupport::ScriptedServer;

// The module as "pilot", its page open and connected to server, both channels joined, and the copies of
// bob and carol already made (their first contact is the class-resolution stall, measured elsewhere).
void ConnectPilot(ScriptedServer& server) {
    benchsupport::EnterScratch("poll");
    benchsupport::WriteFile("config/DeltaGlider.cfg", "ClassName = DeltaGlider\n");
    benchsupport::JoinAsPilot(server);
    // One first contact at a time: each raises a forced update, during which state messages are skipped.
    for (const char* peer : {"bob", "carol"}) {
        VECTOR3 pos{benchsupport::kHome.x + 30000.0, peer[0] == 'b' ? 5000.0 : -5000.0, 0.0};
        server.Send(benchsupport::FromPeer(peer, "#TELEMETRY",
                                           benchsupport::AbsoluteText(pos, {0, 7668, 0}, "Ship", "DeltaGlider")));
        sim::Advance(0.5);
        flotilla::forceUpdate = false;
        flotilla::forceUpdateStamp = -3.0;
    }
    server.Drain();
    server.ClearReceived();
    if (!oapiGetVesselByName("bob") || !oapiGetVesselByName("carol")) std::abort();
}

// What one read of the poll finds: a server PING, a chat line and state messages of bob and carol, each
// applied and shown with two console lines (every console line is a log append too). Four lines in all, or
// a read nearly as long as one poll takes (4095 bytes) with sixteen state messages.
std::string Waiting(int round, int states) {
    double drift = (round % 100) * 1.0;  // copies move a little with each message, well inside every limit
    std::string text = "PING :irc.test\r\n";
    if (states == 2) text += ":dave!~dave@127.0.0.1 PRIVMSG #ORBITER :anyone up for a docking at the station?\r\n";
    for (int k = 0; k < states; ++k) {
        bool bob = k % 2 == 0;
        VECTOR3 pos{benchsupport::kHome.x + 30000.0 + drift + k, bob ? 5000.0 : -5000.0, 0.0};
        text += benchsupport::FromPeer(bob ? "bob" : "carol", "#TELEMETRY",
                                       benchsupport::AbsoluteText(pos, {0, 7668, 0}, "Ship", "DeltaGlider"));
    }
    return text;
}

// Lines in flotilla.log: one per console piece.
long LogLines() {
    FILE* f = fopen("flotilla.log", "r");
    if (!f) return 0;
    long lines = 0;
    for (int c; (c = fgetc(f)) != EOF;) lines += c == '\n';
    fclose(f);
    return lines;
}

int StatesFor(int arg) { return arg == 0 ? 0 : arg == 1 ? 2 : 16; }

void BM_FrameWithPoll(benchmark::State& state) {
    int states = StatesFor(static_cast<int>(state.range(0)));
    bool lines = state.range(0) != 0;
    size_t bytes = lines ? Waiting(0, states).size() : 0;
    if (bytes > 4095) state.SkipWithError("more than one read");
    ScriptedServer server;
    ConnectPilot(server);
    long logBefore = LogLines();
    double now = 100.0;
    long rounds = 0, pongs = 0;  // every PING of the script must be read and answered in its own frame
    for (auto _ : state) {
        now += 0.2;
        sim::SetClock(now);
        benchsupport::HoldTimers(now);
        flotilla::pollStamp = now - 0.2;  // the poll fires in this frame, nothing else does
        flotilla::forceUpdate = false;    // no skip window from an earlier frame's poll answer
        flotilla::forceUpdateStamp = -3.0;
        if (lines) server.Send(Waiting(static_cast<int>(rounds), states));
        double ms = benchsupport::TimeMs([&] { opcTimestep(now, 0.0, 0.0); });
        state.SetIterationTime(ms / 1000.0);
        server.Drain();
        pongs += server.Count("PONG");
        server.ClearReceived();
        ++rounds;
    }
    if (!flotilla::connected) state.SkipWithError("connection lost");
    state.counters["lines_per_frame"] = lines ? (states == 2 ? 4 : 1 + states) : 0;
    state.counters["bytes_per_frame"] = static_cast<double>(bytes);
    state.counters["log_appends_per_frame"] = rounds ? static_cast<double>(LogLines() - logBefore) / rounds : 0;
    if (lines) state.counters["unanswered_pings"] = static_cast<double>(rounds - pongs);
    state.SetLabel(!lines ? "nothing waiting" : states == 2 ? "4 lines waiting" : "a full read: PING and 16 states");
    server.CloseClient();
    benchsupport::Unload();
}
BENCHMARK(BM_FrameWithPoll)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
