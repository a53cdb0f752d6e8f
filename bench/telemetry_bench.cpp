// bench/telemetry_bench.cpp — the telemetry exchange: one received state message, one send among many vessels,
// and class resolution on a large configuration tree against the literal walk of the whole tree.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/entry.h"
#include "core/state.h"
#include "sim/sim.h"
#include "telemetry/class_resolve.h"
#include "telemetry/telemetry.h"
#include "tests/support/config_walk.h"

namespace fs = std::filesystem;

namespace {

const VECTOR3 kHome{6771000.0, 0.0, 0.0};

std::string ScratchDir() {
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/flotilla-telbench-XXXXXX";
        dir = mkdtemp(pattern);
        std::atexit([] { std::error_code ec; fs::remove_all(dir, ec); });
    }
    return dir;
}

// A server on 127.0.0.1 that accepts one client and reads and drops everything it sends.
class DrainServer {
public:
    DrainServer() {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        listen(listen_, 1);
        thread_ = std::thread([this] {
            int c = accept(listen_, nullptr, nullptr);
            client_ = c;
            char buf[65536];
            while (c >= 0 && recv(c, buf, sizeof buf, 0) > 0) {
            }
        });
    }
    // The module leaves its socket open at unload: the server ends the connection itself.
    ~DrainServer() {
        if (client_ >= 0) shutdown(client_, SHUT_RDWR);
        shutdown(listen_, SHUT_RDWR);
        close(listen_);
        thread_.join();
        if (client_ >= 0) close(client_);
    }
    int port() const { return port_; }

private:
    int listen_ = -1, port_ = 0;
    std::atomic<int> client_{-1};
    std::thread thread_;
};

OBJHANDLE Vessel(const std::string& name, VECTOR3 pos, const char* body = "Earth") {
    sim::NewVessel v;
    v.name = name;
    v.body = body;
    v.pos = pos;
    return sim::AddVessel(v);
}

// The module loaded as "alice" in a scratch directory, its page open on the focus vessel "AliceShip".
void Load(int port) {
    std::string dir = ScratchDir();
    if (chdir(dir.c_str()) != 0) std::abort();
    fs::create_directories(dir + "/config");
    std::ofstream(dir + "/config/DeltaGlider.cfg") << "ClassName = DeltaGlider\n";
    std::ofstream(dir + "/netMFD.ini") << "alice 0 0 x 127.0.0.1:" << port << "\n";
    sim::Reset();
    sim::SetTimestep(&opcTimestep);
    opcDLLInit(nullptr);
    sim::SetClock(100.0);
    Vessel("AliceShip", kHome);
    sim::OpenDisplay(0, 256, 220);
}

void Unload() {
    sim::CloseDisplay(0);
    opcDLLExit(nullptr);
    sim::Reset();
}

// bob known and well placed, no forced update pending: each message is applied and printed.
void ReceiveSetup(const char* first) {
    Load(1);  // nothing listens on port 1: the page shows "disconnected"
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
    Unload();
}
BENCHMARK(BM_HandleTelemetryAbsolute);

void BM_HandleTelemetryRelative(benchmark::State& state) {
    ReceiveSetup(kAbsolute);
    for (auto _ : state) flotilla::HandleTelemetry(kRelative, "bob");
    Unload();
}
BENCHMARK(BM_HandleTelemetryRelative);

// 200 vessels, 20 of them remote copies around Earth (one 9 km away), the rest local; a relative send.
void BM_SendTelemetry200Vessels(benchmark::State& state) {
    DrainServer server;
    Load(server.port());
    VESSELSTATUS any{};
    for (int i = 0; i < 199; ++i) {
        std::string name = (i % 10 == 0 ? "peer" : "local") + std::to_string(i);
        Vessel(name, {kHome.x, 9000.0 + 1000.0 * i, (i % 3) * 500.0}, i % 7 == 3 ? "Moon" : "Earth");
        if (i % 10 == 0) flotilla::AddRemoteVessel(name.c_str(), nullptr, any);
    }
    flotilla::telemetryJoined = true;  // the join exchange is not what is measured
    double now = 100.0;
    for (auto _ : state) {
        now += 2.0;  // clear of the 1.5 s rate limit
        sim::SetClock(now);
        flotilla::SendTelemetry();
    }
    Unload();
}
BENCHMARK(BM_SendTelemetry200Vessels);

// A configuration tree of 20,000 files: 40 directories of 10 subdirectories of 50 files, in mixed case.
const std::string& ConfigTree() {
    static std::string root;
    if (root.empty()) {
        root = ScratchDir() + "/tree/config";
        for (int d = 0; d < 40; ++d)
            for (int s = 0; s < 10; ++s) {
                std::string sub = root + "/Vendor" + std::to_string(d) + "/Sub" + std::to_string(s);
                fs::create_directories(sub);
                for (int f = 0; f < 50; ++f) std::ofstream(sub + "/Ship" + std::to_string(f) + ".cfg");
            }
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
