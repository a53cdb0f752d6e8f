// tests/hardening/hostile_fixture.cpp — the real-time module fixture, and the probe on SendLine.
#include "hostile_fixture.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "core/state.h"
#include "sim/sim.h"

namespace hardening {

// A function-local static is built on first call, so the wrapper can record from the very first
// send; SetUp clears it for each test.
std::vector<SentLine>& SentLines() {
    static std::vector<SentLine> lines;
    return lines;
}

}  // namespace hardening

// The test binary is linked with --wrap for flotilla::SendLine: every call from another file of the module
// (replies, pings, telemetry, joins) passes here on its way to the socket.
extern "C" void __real__ZN8flotilla8SendLineEPKc(const char* text);
// Each send is recorded with the host time first and then forwarded, so the socket still gets
// every line. A null text is recorded as an empty string but passed on unchanged.
extern "C" void __wrap__ZN8flotilla8SendLineEPKc(const char* text) {
    hardening::SentLines().push_back({oapiGetSysTime(), text ? text : ""});
    __real__ZN8flotilla8SendLineEPKc(text);
}

namespace hardening {

std::string AbsoluteText(VECTOR3 pos) {
    char text[512];
    snprintf(text, sizeof text,
             "!Earth %f %f %f 0.000000 7660.000000 0.000000 0.000000 0.000000 0.000000 0.100000 0.200000 0.300000 "
             "123456 deltaglider PeerShip :DeltaGlider [ABS]",
             pos.x, pos.y, pos.z);
    return text;
}

int CountContaining(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    // The bool adds 1 for each line that holds text anywhere in it, not only at the start.
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    return n;
}

bool IsOwnState(const std::string& line) {
    // rfind at position 0 is a prefix test, for a line starting ":pilot!". The channel name
    // between is never checked, and " :!" marks a trailing text that opens with a state message.
    return line.rfind(std::string(":") + kNick + "!", 0) == 0 && line.find(" :!") != std::string::npos;
}

std::vector<std::unique_ptr<testsupport::IrcClient>> Clients(int port, const std::vector<std::string>& nicks,
                                                             const std::string& channel) {
    std::vector<std::unique_ptr<testsupport::IrcClient>> clients;
    for (const std::string& nick : nicks) {
        clients.push_back(std::make_unique<testsupport::IrcClient>());
        testsupport::IrcClient& c = *clients.back();
        // Short-circuiting means a failed Open sends neither NICK nor USER.
        bool sent = c.Open(port) && c.Send("NICK " + nick) && c.Send("USER " + nick + " 0 * :test client");
        EXPECT_TRUE(sent) << nick;
        if (!sent) return {};
    }
    // Some servers refuse a JOIN before the welcome.
    for (size_t i = 0; i < nicks.size(); ++i) {
        // Every client is registered before any is waited on, so their welcomes (001) come in
        // parallel. An empty channel skips the JOIN.
        bool ok = clients[i]->WaitFor(" 001 " + nicks[i], 20000) && (channel.empty() || clients[i]->Send("JOIN " + channel));
        EXPECT_TRUE(ok) << nicks[i] << " was not welcomed";
        if (!ok) return {};
    }
    for (size_t i = 0; i < nicks.size() && !channel.empty(); ++i) {
        // 366 ends the NAMES reply, which confirms that the join took effect.
        bool ok = clients[i]->WaitFor(" 366 " + nicks[i] + " " + channel, 20000);
        EXPECT_TRUE(ok) << nicks[i] << " did not join " << channel;
        if (!ok) return {};
    }
    return clients;
}

void HostileTest::SetUpFiles() {
    dir_.Write("config/DeltaGlider.cfg", "ClassName = DeltaGlider\n");
    dir_.Write("netMFD.ini", std::string(kNick) + " 0 0 CLIENT 127.0.0.1:" + std::to_string(ModulePort()) + "\n");
}

void HostileTest::SetUp() {
    // This is cleared before the server and module start, so lines from an earlier test are never
    // counted.
    SentLines().clear();
    // An ASSERT here returns from SetUp, so the module is never loaded without a server.
    ASSERT_TRUE(StartServer());
    ModuleTest::SetUp();
    // A real server paces us in real time, so host time must be real time too.
    sim::SetVirtualClock(false);
}

bool HostileTest::OpenAndJoin(double seconds) {
    AddShip("GL-01", kHome);
    sim::OpenDisplay(0, 256, 220);
    return RunUntil([] { return flotilla::telemetryJoined; }, seconds);
}

bool HostileTest::RunFrames(double seconds, const std::function<void()>& pump) {
    using Clock = std::chrono::steady_clock;
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        auto start = Clock::now();
        sim::Frame();
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (ms > maxFrameMs_) maxFrameMs_ = ms;
        ++frames_;
        // The pump is skipped once the connection is gone. With 5 ms of sleep per frame, one
        // second gives at most 200 frames.
        if (!flotilla::connected) return false;
        if (pump) pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace hardening
