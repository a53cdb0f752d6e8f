// bench/stall_bench.cpp — the longest frames, in wall-clock time on a steady clock: while the server never
// answers a connection, while a name lookup takes 5 s, while the server stops reading, while a remote copy's
// class is resolved on a 20,000-file configuration tree, and while 19 peers send, poll and ping through a
// scripted server. Each runs once; the figures are its counters.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/entry.h"
#include "core/state.h"
#include "irc/irc.h"
#include "irc/worker.h"
#include "sim/sim.h"
#include "telemetry/class_resolve.h"

namespace {

using benchsupport::FrameCost;
using benchsupport::Frames;
using benchsupport::ScriptedServer;

void Report(benchmark::State& state, const std::string& prefix, const std::vector<FrameCost>& frames) {
    benchsupport::Stats s = benchsupport::Summarise(frames);
    state.counters[prefix + "frames"] = static_cast<double>(s.count);
    state.counters[prefix + "max_ms"] = s.maxMs;
    state.counters[prefix + "p99_ms"] = s.p99Ms;
    state.counters[prefix + "max_cpu_ms"] = s.maxCpuMs;
    state.counters[prefix + "over_1ms"] = static_cast<double>(s.over1ms);
    state.counters[prefix + "over_1ms_cpu"] = static_cast<double>(s.over1msCpu);
}

// ---- A server that never answers -------------------------------------------------------------------------

// A listening socket whose backlog is full: further connection requests are dropped unanswered, as a
// black-holed server's would be. The queued connections are never accepted.
class BlackHole {
public:
    BlackHole() : server_(0) {
        for (int i = 0; i < 3; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in a = Address();
            connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers_.push_back(fd);
        }
        pollfd p{fillers_[0], POLLOUT, 0};
        poll(&p, 1, 500);  // the first one takes the queue's only place
    }
    ~BlackHole() {
        for (int fd : fillers_) close(fd);
    }
    int port() const { return server_.port(); }
    // A probe that gets no answer within waitMs shows that the backlog is really full.
    bool Silent(int waitMs) const {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a = Address();
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        pollfd p{fd, POLLOUT, 0};
        bool answered = poll(&p, 1, waitMs) > 0;
        close(fd);
        return !answered;
    }

private:
    sockaddr_in Address() const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(server_.port()));
        return a;
    }
    ScriptedServer server_;  // listens with a backlog of 0
    std::vector<int> fillers_;
};

// ---- The network never holds a frame ------------------------------------------------------------------------

// The three network stalls are measured in real time: 60 s of frames at 60 per second on the host's real
// clock (FLOTILLA_STALL_SECONDS sets another length), each frame's wall-clock cost taken apart from the sleep
// between frames.
double StallSeconds() {
    const char* text = std::getenv("FLOTILLA_STALL_SECONDS");
    return text && std::atof(text) > 0 ? std::atof(text) : 60.0;
}

// Opens the page (the first attempt, an MFD event between frames: its cost is open_page_ms), then runs frames
// at 60 Hz; between frames, between() may act as the world around the module does.
template <typename Between>
void RealTimeFrames(benchmark::State& state, Between between) {
    sim::SetVirtualClock(false);
    Frames().clear();
    state.counters["open_page_ms"] = benchsupport::TimeMs([] { sim::OpenDisplay(0, 256, 220); });
    auto next = std::chrono::steady_clock::now();
    auto end = next + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(StallSeconds()));
    while (next < end) {
        next += std::chrono::microseconds(16667);
        sim::Frame();
        between();
        std::this_thread::sleep_until(next);
    }
    Report(state, "", Frames());
}

// The server does not answer: every attempt (one per 10 s) waits 3 s for a connect that never finishes.
void BM_StallBlackHoledServer(benchmark::State& state) {
    for (auto _ : state) {
        BlackHole hole;
        if (!hole.Silent(300)) {
            state.SkipWithError("the full backlog still answers");
            return;
        }
        benchsupport::EnterScratch("blackhole");
        benchsupport::WriteSettings("pilot", hole.port());
        benchsupport::Load(&benchsupport::TimedTimestep);
        benchsupport::AddShip("PilotShip", benchsupport::kHome);
        int attempts = 0;
        bool was = false;
        RealTimeFrames(state, [&] {
            bool now = flotilla::Connecting();
            attempts += now && !was;
            was = now;
        });
        if (flotilla::connected) state.SkipWithError("connected to the black hole");
        state.counters["attempts"] = attempts;
        benchsupport::Unload();
    }
}
BENCHMARK(BM_StallBlackHoledServer)->Iterations(1)->Unit(benchmark::kMillisecond);

// A name server that answers late: every lookup takes 5 s and finds nothing; the reconnect timer asks again.
std::atomic<int> slowLookups{0};

bool FiveSecondLookup(const char*, int, flotilla::NetAddress*, char* failure, int size) {
    ++slowLookups;
    for (int i = 0; i < 500 && !flotilla::WorkerStopping(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    snprintf(failure, static_cast<size_t>(size), "%s", "Temporary failure in name resolution");
    return false;
}

void BM_StallSlowNameLookup(benchmark::State& state) {
    for (auto _ : state) {
        benchsupport::EnterScratch("slowlookup");
        benchsupport::WriteFile("netMFD.ini", "pilot 0 0 CLIENT irc.flotilla.test:6667\n");
        flotilla::SetLookupFunction(&FiveSecondLookup);
        slowLookups = 0;
        benchsupport::Load(&benchsupport::TimedTimestep);
        benchsupport::AddShip("PilotShip", benchsupport::kHome);
        RealTimeFrames(state, [] {});
        state.counters["lookups"] = slowLookups.load();
        benchsupport::Unload();
        flotilla::SetLookupFunction(nullptr);
    }
}
BENCHMARK(BM_StallSlowNameLookup)->Iterations(1)->Unit(benchmark::kMillisecond);

// A server that welcomes us and then reads nothing while the module sends twenty 400-byte lines every frame
// (far more than it ever does, to fill the system's buffers within seconds): the full buffer costs the connection, and the
// reconnect timer connects again (into the listener's backlog, never read either).
void BM_StallServerNotReading(benchmark::State& state) {
    for (auto _ : state) {
        benchsupport::EnterScratch("notreading");
        ScriptedServer server;
        int small = 4096;
        setsockopt(server.listener(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        benchsupport::WriteSettings("pilot", server.port());
        benchsupport::Load(&benchsupport::TimedTimestep);
        benchsupport::AddShip("PilotShip", benchsupport::kHome);
        std::string line = "PRIVMSG #telemetry :" + std::string(400, 'x') + "\n";
        int drops = 0;
        bool was = false;
        RealTimeFrames(state, [&] {
            if (!server.HasClient() && flotilla::connected && server.Accept(0)) server.Send(":irc.test 001 pilot :Welcome\r\n");
            for (int i = 0; i < 20 && flotilla::connected; ++i) flotilla::SendLine(line.c_str());
            drops += was && !flotilla::connected;
            if (getenv("STALL_DEBUG") && Frames().back().wallMs > 1.0)
                fprintf(stderr, "frame %zu: %.3f ms (cpu %.3f) connected %d->%d\n", Frames().size(), Frames().back().wallMs,
                        Frames().back().cpuMs, was, flotilla::connected);
            was = flotilla::connected;
        });
        state.counters["connections_lost"] = drops;
        benchsupport::Unload();
    }
}
BENCHMARK(BM_StallServerNotReading)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Class resolution on a 20,000-file tree --------------------------------------------------------------

// Two shapes of config/ with 20,000 class files and DeltaGlider.cfg: nested (40 vendors of 10 folders of 50
// files) and flat (every file directly in config/). A class spelt as its file is found by a direct look in
// either; a missing one, where letter case counts, costs a reading of the folders on its path.
std::string TreeDir(bool flat) {
    std::string dir = benchsupport::EnterScratch(flat ? "tree-flat" : "tree-nested");
    if (!benchsupport::fs::exists("config/DeltaGlider.cfg")) {
        if (flat)
            for (int f = 0; f < 19999; ++f) benchsupport::WriteFile("config/Ship" + std::to_string(f) + ".cfg", "");
        else
            benchsupport::WriteNestedTree("config");
        benchsupport::WriteFile("config/DeltaGlider.cfg", "ClassName = DeltaGlider\n");
    }
    return dir;
}

const char* ClassFor(bool flat, bool present) {
    if (flat) return present ? "Ship19990" : "Ship99999";
    return present ? "Vendor37\\Sub8\\Ship41" : "Vendor37\\Sub8\\Ship99";
}

// The module's own search, alone: the median of a few runs.
double ResolveMs(const char* cls) {
    std::vector<double> runs;
    for (int i = 0; i < 9; ++i) runs.push_back(benchsupport::TimeMs([&] { flotilla::HasClassFile("config", cls); }));
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// Twelve peers make first contact one after another, each with a message of the class under test; the frame
// whose poll reads it resolves the class and creates the copy.
void BM_StallClassResolution(benchmark::State& state) {
    bool flat = state.range(0) != 0, present = state.range(1) != 0;
    const char* cls = ClassFor(flat, present);
    for (auto _ : state) {
        TreeDir(flat);
        ScriptedServer server;
        benchsupport::JoinAsPilot(server, &benchsupport::TimedTimestep);
        std::vector<FrameCost> creations, others;
        double now = sim::Now();
        for (int k = 0; k < 12; ++k) {
            std::string peer = "peer" + std::to_string(k);
            now += 5.0;
            sim::SetClock(now);
            benchsupport::HoldTimers(now);
            flotilla::forceUpdate = false;  // each first contact raises one; its skip window is not measured here
            flotilla::forceUpdateStamp = -3.0;
            VECTOR3 pos{benchsupport::kHome.x + 50000.0, 2000.0 * k, 0.0};
            server.Send(benchsupport::FromPeer(peer, "#TELEMETRY",
                                               benchsupport::AbsoluteText(pos, {0, 7668, 0}, "Ship", cls)));
            Frames().clear();
            for (int f = 0; f < 10 && !oapiGetVesselByName(peer.c_str()); ++f) sim::Frame();
            if (!oapiGetVesselByName(peer.c_str())) {
                state.SkipWithError("no copy created");
                break;
            }
            creations.push_back(Frames().back());
            others.insert(others.end(), Frames().begin(), Frames().end() - 1);
            server.Drain();
        }
        state.counters["resolve_ms"] = ResolveMs(cls);
        Report(state, "create_", creations);
        state.counters["other_max_ms"] = benchsupport::Summarise(others).maxMs;
        state.SetLabel(std::string(flat ? "flat tree, " : "nested tree, ") + (present ? "class present" : "class missing"));
        server.CloseClient();
        benchsupport::Unload();
    }
}
BENCHMARK(BM_StallClassResolution)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- 19 peers --------------------------------------------------------------------------------------------

struct Step {
    double at;
    std::string bytes;
    bool operator<(const Step& o) const { return at < o.at; }
};

struct Peer {
    std::string nick;
    VECTOR3 base;
    bool near;       // within 15 km of the pilot: absolute [REL:pilot] and relative messages
    double period;   // 10 s while thrusting, 20 s in server mode
    double phase;
    const char* cls;
};

// The state of a peer at time t: a slow drift, so that every copy moves a little with each message.
std::string StateLines(const Peer& p, double t) {
    VECTOR3 pos{p.base.x + 5.0 * t, p.base.y + 3.0 * t, p.base.z};
    VECTOR3 vel{5.0, 7668.0 + 3.0, 0.0};
    if (!p.near)
        return benchsupport::FromPeer(p.nick, "#telemetry",
                                      benchsupport::AbsoluteText(pos, vel, p.nick + "Ship", p.cls));
    VECTOR3 d{pos.x - benchsupport::kHome.x, pos.y - benchsupport::kHome.y, pos.z - benchsupport::kHome.z};
    return benchsupport::FromPeer(p.nick, "#telemetry",
                                  benchsupport::AbsoluteText(pos, vel, p.nick + "Ship", p.cls, "pilot")) +
           benchsupport::FromPeer(p.nick, "#telemetry",
                                  benchsupport::RelativeText("pilot", d, {5.0, 3.0, 0.0}, p.nick + "Ship", p.cls));
}

// 150 s of a busy channel: 6 peers near the pilot thrusting (a pair of messages every 10 s), 13 far away in
// server mode (one every 20 s), a poll every 30 s answered by everyone within 2.5 s, a CTCP PING from every
// peer every 30 s, chat every 5 s and a server PING every 45 s.
std::vector<Step> Script(std::vector<Peer>& peers, double start, double length) {
    const char* classes[] = {"DeltaGlider", "ShuttleA", "Vendor\\Missing"};
    for (int i = 0; i < 19; ++i) {
        char nick[16];
        snprintf(nick, sizeof nick, "peer%02d", i + 1);
        bool near = i < 6;
        VECTOR3 base = near ? VECTOR3{benchsupport::kHome.x + 2000.0 * (i + 1), 1500.0 * i, 100.0}
                            : VECTOR3{benchsupport::kHome.x - 40000.0 * i, 300000.0 + 25000.0 * i, 5000.0};
        peers.push_back({nick, base, near, near ? 10.0 : 20.0, 0.37 * i + 0.5, classes[i % 3]});
    }
    std::vector<Step> steps;
    unsigned seed = 12345;
    auto jitter = [&seed](double span) {
        seed = seed * 1103515245u + 12345u;
        return span * ((seed >> 8) % 1000) / 1000.0;
    };
    for (const Peer& p : peers) {
        for (double t = start + p.phase; t < start + length; t += p.period) steps.push_back({t, StateLines(p, t)});
        for (double t = start + 3.0 + p.phase; t < start + length; t += 30.0)
            steps.push_back({t, ":" + p.nick + "!~" + p.nick + "@127.0.0.1 PRIVMSG pilot :\x01PING 1700000000\x01\r\n"});
    }
    for (double t = start + 20.0; t < start + length; t += 30.0) {
        const Peer& asker = peers[static_cast<size_t>(t) % peers.size()];
        steps.push_back({t, benchsupport::FromPeer(asker.nick, "#TELEMETRY", "*POLL")});
        for (const Peer& p : peers)
            if (&p != &asker) {
                double at = t + 0.5 + jitter(2.0);
                steps.push_back({at, StateLines(p, at)});
            }
    }
    for (double t = start + 1.0; t < start + length; t += 5.0)
        steps.push_back({t, benchsupport::FromPeer(peers[static_cast<size_t>(t) % 19].nick, "#ORBITER",
                                                   "anyone up for a docking at the station?")});
    for (double t = start + 45.0; t < start + length; t += 45.0) steps.push_back({t, "PING :irc.test\r\n"});
    std::stable_sort(steps.begin(), steps.end());
    return steps;
}

void BM_StallNineteenPeers(benchmark::State& state) {
    for (auto _ : state) {
        benchsupport::EnterScratch("peers");
        benchsupport::WriteFile("config/DeltaGlider.cfg", "ClassName = DeltaGlider\n");
        benchsupport::WriteFile("config/ShuttleA.cfg", "ClassName = ShuttleA\n");
        ScriptedServer server;
        benchsupport::JoinAsPilot(server, &benchsupport::TimedTimestep);
        std::vector<Peer> peers;
        double start = sim::Now();
        std::vector<Step> steps = Script(peers, start, 150.0);
        Frames().clear();
        std::vector<FrameCost> contacts, polls;
        long linesIn = 0, linesOut = 0, ctcpIn = 0;
        size_t next = 0;
        while (sim::Now() < start + 150.0) {
            double frameTime = sim::Now() + 1.0 / 60.0;
            for (; next < steps.size() && steps[next].at <= frameTime; ++next) {
                server.Send(steps[next].bytes);
                linesIn += std::count(steps[next].bytes.begin(), steps[next].bytes.end(), '\n');
                ctcpIn += steps[next].bytes.find("\x01PING") != std::string::npos ? 1 : 0;
            }
            size_t vessels = sim::VesselNames().size();
            double pollStamp = flotilla::pollStamp;
            sim::Frame();
            if (sim::VesselNames().size() != vessels) contacts.push_back(Frames().back());
            if (flotilla::pollStamp != pollStamp) polls.push_back(Frames().back());
            linesOut += server.Drain();
        }
        int copies = 0;
        for (const Peer& p : peers) copies += oapiGetVesselByName(p.nick.c_str()) ? 1 : 0;
        if (!flotilla::connected) state.SkipWithError("connection lost");
        Report(state, "", Frames());
        Report(state, "first_contact_", contacts);
        Report(state, "poll_", polls);
        state.counters["copies"] = copies;
        state.counters["lines_in"] = static_cast<double>(linesIn);
        state.counters["lines_out"] = static_cast<double>(linesOut);
        // What went out, by kind: the flood pacing decides how many CTCP replies and peer pings pass.
        state.counters["out_telemetry"] = static_cast<double>(server.Count("PRIVMSG #telemetry :"));
        state.counters["out_ctcp_replies"] = static_cast<double>(server.Count("NOTICE "));
        state.counters["out_peer_pings"] = static_cast<double>(server.Count("PRIVMSG peer"));
        state.counters["out_pongs"] = static_cast<double>(server.Count("PONG "));
        state.counters["in_ctcp_pings"] = static_cast<double>(ctcpIn);
        server.CloseClient();
        benchsupport::Unload();
    }
}
BENCHMARK(BM_StallNineteenPeers)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
