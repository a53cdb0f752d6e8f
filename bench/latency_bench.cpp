// bench/latency_bench.cpp — end-to-end latency: from the sender's send to the placement of its copy in another
// host. The sender is the module in-process on the simulated host; the other host is a real flotilla-host; both
// talk through a real ngircd on 127.0.0.1. Each sample is one send (an absolute state message tagged with its
// reference and the relative one that places the copy) and ends when the receiver's log shows the relative
// placement ("Parsed: pilot > recv (...)"), watched with inotify. Arg 1: the connection as built (TCP_NODELAY);
// arg 0: Nagle's algorithm turned back on for the module's socket, as it was before. A plain client in the
// channel also notes when the relative line reaches it (wire_*): the network's part without the receiver's poll.
#include <benchmark/benchmark.h>
#include <netinet/tcp.h>
#include <sys/inotify.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "core/state.h"
#include "flight_host.h"
#include "sim/sim.h"
#include "support/irc_client.h"
#include "support/ngircd.h"
#include "support/socket_probe.h"
#include "telemetry/telemetry.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSamples = 120;
// Between two sends (two lines each): about a second, since the server holds back a user's lines for a second
// when they come faster than about three a second; and a random part, since a fixed pause would lock each send
// to the same phase of the receiver's 0.11 s socket poll and measure that one phase only.
constexpr int kPauseMs = 1000;
constexpr int kJitterMs = 110;

// Waits for a log line holding text behind byte offset from; the seconds it took to appear, or -1.
class LogWatch {
public:
    explicit LogWatch(const std::string& path) : path_(path) {
        fd_ = inotify_init1(IN_NONBLOCK);
        inotify_add_watch(fd_, path.c_str(), IN_MODIFY);
    }
    ~LogWatch() { close(fd_); }
    size_t Size() const {
        std::error_code ec;
        auto n = std::filesystem::file_size(path_, ec);
        return ec ? 0 : static_cast<size_t>(n);
    }
    bool WaitFor(const std::string& text, size_t from, int timeoutMs) {
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            if (Holds(text, from)) return true;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char events[4096];
                while (read(fd_, events, sizeof events) > 0) {
                }
            }
        }
        return Holds(text, from);
    }

private:
    bool Holds(const std::string& text, size_t from) const {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from));
        std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return tail.find(text) != std::string::npos;
    }
    std::string path_;
    int fd_;
};

// Frames of the in-process host, paced in real time, until done() or timeoutMs.
template <typename F>
bool RunUntil(F done, int timeoutMs) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > end) return false;
        sim::Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    size_t rank = static_cast<size_t>(std::ceil(p * v.size()));
    return v[std::max<size_t>(rank, 1) - 1];
}

void BM_EndToEndLatency(benchmark::State& state) {
    bool noDelay = state.range(0) != 0;
    testsupport::NgircdServer server;
    if (!server.Start()) {
        state.SkipWithError(("ngircd: " + server.error()).c_str());
        return;
    }
    // The receiver: a real host, 3 km ahead of the sender on the same orbit, standing still.
    e2e::FlightHost::Setup r;
    r.nick = "recv";
    r.port = server.port();
    r.vessel = "RecvShip";
    r.where = e2e::CircularOrbit(0);
    r.motion = false;
    e2e::FlightHost receiver(r);
    receiver.Start();
    if (receiver.WaitLog("Joined #TELEMETRY") < 0) {
        state.SkipWithError("the receiving host did not join");
        return;
    }

    // The sender, in-process.
    benchsupport::EnterScratch(noDelay ? "latency-nodelay" : "latency-nagle");
    benchsupport::WriteSettings("pilot", server.port());
    benchsupport::WriteFile("config/DeltaGlider.cfg", "ClassName = DeltaGlider\n");
    benchsupport::Load();
    e2e::OrbitPoint at = e2e::CircularOrbit(3000);
    benchsupport::AddShip("PilotShip", {at.pos.x, at.pos.y, at.pos.z});
    sim::OpenDisplay(0, 256, 220);
    if (!RunUntil([] { return flotilla::telemetryJoined; }, 10000)) {
        state.SkipWithError("the module did not join");
        benchsupport::Unload();
        return;
    }
    if (!noDelay) {
        int fd = testsupport::SocketConnectedTo(server.port());
        int off = 0;
        if (fd < 0 || setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &off, sizeof off) != 0) {
            state.SkipWithError("the module's socket was not found");
            benchsupport::Unload();
            return;
        }
    }
    // First contact both ways; then the skip windows pass (on the sender's clock, which runs ahead).
    flotilla::SendTelemetry();
    if (!RunUntil([] { return oapiGetVesselByName("recv") != nullptr; }, 10000)) {
        state.SkipWithError("no copy of the receiver");
        benchsupport::Unload();
        return;
    }
    sim::Advance(5.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));

    testsupport::IrcClient watcher;
    if (!watcher.Connect(server.port(), "watcher") || !watcher.Join("#TELEMETRY")) {
        state.SkipWithError("the watching client did not join");
        benchsupport::Unload();
        return;
    }
    LogWatch log(receiver.dir() + "/flotilla.log");
    std::vector<double> samples, wire;
    long lost = 0;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> jitter(0, kJitterMs);
    for (auto _ : state) {
        sim::Advance(2.0);  // past the 1.5 s a send must wait for the one before; also polls the socket
        size_t from = log.Size();
        auto t0 = Clock::now();
        flotilla::SendTelemetry();
        if (watcher.WaitFor(" :?recv ", 3000))
            wire.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        bool placed = log.WaitFor("Parsed: pilot > recv (", from, 3000);
        double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        if (placed)
            samples.push_back(seconds * 1e3);
        else
            ++lost;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs + jitter(random)));
    }
    if (!samples.empty()) {
        state.counters["median_ms"] = Percentile(samples, 0.5);
        state.counters["p99_ms"] = Percentile(samples, 0.99);
        state.counters["max_ms"] = Percentile(samples, 1.0);
    }
    if (!wire.empty()) {
        state.counters["wire_median_ms"] = Percentile(wire, 0.5);
        state.counters["wire_p99_ms"] = Percentile(wire, 0.99);
    }
    state.counters["samples"] = static_cast<double>(samples.size());
    state.counters["lost"] = static_cast<double>(lost);
    sim::CloseDisplay(0);
    benchsupport::Unload();
    receiver.Do("quit");
}
BENCHMARK(BM_EndToEndLatency)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kSamples)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
