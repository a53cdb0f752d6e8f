// bench/bench_support.h — shared by the benchmarks: scratch directories, loading the module on the simulated host,
// servers on 127.0.0.1 (one scripted from the benchmark's own thread, one that drops what it reads), a timed
// frame callback and frame-time statistics.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/entry.h"
#include "core/state.h"
#include "sim/sim.h"
#include "telemetry/format.h"

namespace benchsupport {

namespace fs = std::filesystem;

// A fresh directory per name below one scratch directory of this run, which is removed at exit; the module's
// log and settings stay out of the caller's working directory.
inline std::string ScratchDir(const std::string& name) {
    static std::string base;
    if (base.empty()) {
        char pattern[] = "/tmp/flotilla-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        base = pattern;
        std::atexit([] {
            std::error_code ec;
            fs::current_path("/", ec);
            fs::remove_all(base, ec);
        });
    }
    std::string dir = base + "/" + name;
    fs::create_directories(dir);
    return dir;
}

// The same, made the working directory.
inline std::string EnterScratch(const std::string& name) {
    std::string dir = ScratchDir(name);
    if (chdir(dir.c_str()) != 0) std::abort();
    return dir;
}

inline void WriteFile(const std::string& path, const std::string& text) {
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream(path) << text;
}

// The settings file that points the module at 127.0.0.1:port under the given nickname.
inline void WriteSettings(const std::string& nick, int port) {
    WriteFile("netMFD.ini", nick + " 0 0 CLIENT 127.0.0.1:" + std::to_string(port) + "\n");
}

// A configuration tree of 20,000 empty class files below configDir: 40 vendors of 10 folders of 50 files.
inline void WriteNestedTree(const std::string& configDir) {
    for (int d = 0; d < 40; ++d)
        for (int s = 0; s < 10; ++s) {
            std::string sub = configDir + "/Vendor" + std::to_string(d) + "/Sub" + std::to_string(s) + "/";
            fs::create_directories(sub);
            for (int f = 0; f < 50; ++f) std::ofstream(sub + "Ship" + std::to_string(f) + ".cfg");
        }
}

// The module loaded on a fresh simulated host, with timestep as the host's frame callback.
inline void Load(sim::TimestepFn timestep = &opcTimestep) {
    sim::Reset();
    sim::SetTimestep(timestep);
    opcDLLInit(nullptr);
}

// Closes the page, unloads the module and clears the host.
inline void Unload() {
    sim::CloseDisplay(0);
    opcDLLExit(nullptr);
    sim::Reset();
}

// A listening socket on 127.0.0.1 and the one client it accepts. Everything runs on the caller's thread: the
// module's connect to a loopback listener completes at once in the kernel's backlog, Accept picks it up
// afterwards, and the caller sends script lines and drains the module's output between frames.
class ScriptedServer {
public:
    explicit ScriptedServer(int backlog = 4) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(listen_, backlog) != 0)
            std::abort();
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~ScriptedServer() {
        if (client_ >= 0) close(client_);
        close(listen_);
    }
    int port() const { return port_; }
    int listener() const { return listen_; }
    bool HasClient() const { return client_ >= 0; }
    bool Accept(int timeoutMs = 2000) {
        pollfd p{listen_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        client_ = accept(listen_, nullptr, nullptr);
        // Each script step must reach the module before its frame, not wait for an acknowledgement.
        int one = 1;
        if (client_ >= 0) setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return client_ >= 0;
    }
    bool Send(const std::string& bytes) {
        size_t done = 0;
        while (client_ >= 0 && done < bytes.size()) {
            ssize_t n = send(client_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return done == bytes.size();
    }
    // Reads whatever the module has sent so far, without waiting; returns the number of line feeds in it.
    long Drain() {
        long lines = 0;
        char buf[65536];
        for (;;) {
            ssize_t n = recv(client_, buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) break;
            lines += std::count(buf, buf + n, '\n');
            received_.append(buf, static_cast<size_t>(n));
            if (received_.size() > (1u << 20)) received_.erase(0, received_.size() / 2);
        }
        return lines;
    }
    const std::string& received() const { return received_; }
    void ClearReceived() { received_.clear(); }
    // How often part occurs in what was received since the last ClearReceived.
    long Count(const std::string& part) const {
        long n = 0;
        for (size_t at = 0; (at = received_.find(part, at)) != std::string::npos; at += part.size()) ++n;
        return n;
    }
    // The module closes its socket only when it drops the connection; at the end of a run the server hangs up.
    void CloseClient() {
        if (client_ >= 0) close(client_);
        client_ = -1;
    }

private:
    int listen_ = -1;
    int client_ = -1;
    int port_ = 0;
    std::string received_;
};

// A server on 127.0.0.1 that accepts one client on its own thread and reads and drops everything it sends.
class DrainServer {
public:
    DrainServer() {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 4) != 0)
            std::abort();
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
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
    DrainServer(const DrainServer&) = delete;
    DrainServer& operator=(const DrainServer&) = delete;
    int port() const { return port_; }

private:
    int listen_ = -1, port_ = 0;
    std::atomic<int> client_{-1};
    std::thread thread_;
};

// One frame's cost: wall-clock time on a steady clock, and the CPU time of the thread (which tells a frame
// that worked long from one that was only preempted on a busy machine).
struct FrameCost {
    double wallMs;
    double cpuMs;
};

inline double ThreadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The frame callback handed to the simulated host: the module's opcTimestep, timed.
inline std::vector<FrameCost>& Frames() {
    static std::vector<FrameCost> frames;
    return frames;
}

inline void TimedTimestep(double simt, double simdt, double mjd) {
    double cpu0 = ThreadCpuMs();
    auto t0 = std::chrono::steady_clock::now();
    opcTimestep(simt, simdt, mjd);
    auto t1 = std::chrono::steady_clock::now();
    double cpu1 = ThreadCpuMs();
    Frames().push_back({std::chrono::duration<double, std::milli>(t1 - t0).count(), cpu1 - cpu0});
}

// Times one call of any function, in milliseconds of wall-clock time.
template <typename F>
double TimeMs(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Stats {
    long count = 0;
    double maxMs = 0;
    double p99Ms = 0;
    double maxCpuMs = 0;
    long over1ms = 0;     // frames whose wall-clock time exceeded 1 ms
    long over1msCpu = 0;  // frames in which the thread itself worked more than 1 ms
};

// Nearest-rank percentile of the wall-clock times.
inline Stats Summarise(const std::vector<FrameCost>& frames) {
    Stats s;
    s.count = static_cast<long>(frames.size());
    if (frames.empty()) return s;
    std::vector<double> wall;
    for (const FrameCost& f : frames) {
        wall.push_back(f.wallMs);
        s.maxCpuMs = std::max(s.maxCpuMs, f.cpuMs);
        if (f.wallMs > 1.0) ++s.over1ms;
        if (f.cpuMs > 1.0) ++s.over1msCpu;
    }
    std::sort(wall.begin(), wall.end());
    s.maxMs = wall.back();
    size_t rank = static_cast<size_t>(std::ceil(0.99 * wall.size()));
    s.p99Ms = wall[std::max<size_t>(rank, 1) - 1];
    return s;
}

const VECTOR3 kHome{6771000.0, 0.0, 0.0};

inline OBJHANDLE AddShip(const std::string& name, VECTOR3 pos, const char* body = "Earth") {
    sim::NewVessel v;
    v.name = name;
    v.body = body;
    v.pos = pos;
    return sim::AddVessel(v);
}

// A PRIVMSG on the telemetry channel as the server relays it from sender.
inline std::string FromPeer(const std::string& sender, const std::string& target, const std::string& text) {
    return ":" + sender + "!~" + sender + "@127.0.0.1 PRIVMSG " + target + " :" + text + "\r\n";
}

inline std::string AbsoluteText(VECTOR3 pos, VECTOR3 vel, const std::string& vessel, const std::string& cls,
                                const char* reference = nullptr) {
    flotilla::StateVectors v{pos, vel, {0.001, 0.002, 0.003}, {1.57, 0.78, 3.14}};
    char text[flotilla::kTextSize];
    flotilla::FormatAbsolute(text, sizeof text, "Earth", v, 1700000, vessel.c_str(), cls.c_str(), reference);
    return text;
}

inline std::string RelativeText(const std::string& reference, VECTOR3 dpos, VECTOR3 dvel, const std::string& vessel,
                                const std::string& cls) {
    flotilla::StateVectors v{dpos, dvel, {0.001, 0.002, 0.003}, {1.57, 0.78, 3.14}};
    char text[flotilla::kTextSize];
    flotilla::FormatRelative(text, sizeof text, reference.c_str(), v, 1700000, vessel.c_str(), cls.c_str());
    return text;
}

// The server's echo of our joins, which the module waits for before it sends telemetry.
inline std::string JoinEchoes(const std::string& nick) {
    std::string prefix = ":" + nick + "!~" + nick + "@127.0.0.1 JOIN :";
    return ":irc.test 001 " + nick + " :Welcome\r\n" + prefix + "#ORBITER\r\n" + prefix + "#TELEMETRY\r\n";
}

// The module loaded as "pilot" with timestep as the frame callback, its vessel PilotShip at home, the page open
// and connected to server, which welcomes it and echoes its joins; half a second later both channels are joined.
inline void JoinAsPilot(ScriptedServer& server, sim::TimestepFn timestep = &opcTimestep) {
    WriteSettings("pilot", server.port());
    Load(timestep);
    AddShip("PilotShip", kHome);
    sim::OpenDisplay(0, 256, 220);
    if (!flotilla::connected || !server.Accept()) std::abort();
    server.Send(JoinEchoes("pilot"));
    sim::SetClock(10.0);
    sim::Advance(0.5);
    server.Drain();
    if (!flotilla::telemetryJoined) std::abort();
}

// Holds every timer except the poll, so that a frame does exactly what a benchmark asks of it.
inline void HoldTimers(double now) {
    using namespace flotilla;
    thrustSendStamp = joinStamp = pingStamp = reconnectStamp = lastTelemetrySend = now;
}

}  // namespace benchsupport
