// tests/telemetry/telemetry_fixture.h — the module in-process as user "alice", flying "AliceShip" around Earth,
// connected to a scripted loopback server that stands for the IRC server.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/state.h"
#include "sim/sim.h"
#include "support/loopback_server.h"
#include "support/module_fixture.h"
#include "telemetry/telemetry.h"

namespace teltest {

using testsupport::Row;

constexpr VECTOR3 kHome{6771000.0, 0.0, 0.0};

// Texts as a peer's module writes them.
inline std::string Num(double v) {
    char b[400];  // %f of the largest doubles runs past 300 digits
    snprintf(b, sizeof b, "%f", v);
    return b;
}
inline std::string Vec(VECTOR3 v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z); }
inline std::string Abs(VECTOR3 pos, const std::string& tag = "ABS", const std::string& cls = "DeltaGlider",
                       const std::string& body = "Earth") {
    return "!" + body + " " + Vec(pos) + " 1.000000 2.000000 3.000000 0.100000 0.200000 0.300000 0.010000 0.020000 "
           "0.030000 123456 deltaglider BobShip :" + cls + " [" + tag + "]";
}
inline std::string Rel(const std::string& reference, VECTOR3 diff, const std::string& cls = "DeltaGlider") {
    return "?" + reference + " " + Vec(diff) + " 0.500000 0.500000 0.500000 0.100000 0.200000 0.300000 0.010000 "
           "0.020000 0.030000 123456 deltaglider BobShip :" + cls;
}

inline VECTOR3 Plus(VECTOR3 a, VECTOR3 b) { return VECTOR3{a.x + b.x, a.y + b.y, a.z + b.z}; }

class TelemetryTest : public testsupport::ModuleTest {
protected:
    void SetUpFiles() override {
        dir_.Write("config/DeltaGlider.cfg", "ClassName = DeltaGlider\n");
        dir_.Write("netMFD.ini", "alice 0 0 x 127.0.0.1:" + std::to_string(server_.port()) + "\n");
    }
    void SetUp() override {
        ModuleTest::SetUp();
        sim::SetVirtualClock(true);
        sim::SetClock(100.0);
        own_ = AddShip("AliceShip", kHome);
    }

    // Opens the page on display 0: the focus vessel becomes the tracked one and the module connects.
    void OpenPage() {
        ASSERT_TRUE(sim::OpenDisplay(0, 256, 220));
        ASSERT_TRUE(server_.Accept());
    }
    // The server welcomes us and confirms our join of the telemetry channel; the next poll reads it.
    void Join() {
        server_.Send(":irc.test 001 alice :Welcome\r\n:alice!alice@127.0.0.1 JOIN :#Telemetry\r\n");
        for (int i = 0; i < 100 && !flotilla::telemetryJoined; ++i) sim::Advance(0.12);
        ASSERT_TRUE(flotilla::telemetryJoined);
        // Joining lets the regular send through at once; it is not part of what a test looks at.
        ASSERT_TRUE(server_.WaitFor("PRIVMSG #telemetry :"));
        server_.Received(100);
        server_.ClearReceived();
    }
    void OpenAndJoin() {
        OpenPage();
        Join();
    }
    // Lets a pending forced update be served and its 3 s skip window pass.
    void Settle() { sim::Advance(5.0); }

    size_t Mark() { return LogLines().size(); }
    // The console rows added since mark, each piece being one row and one log line.
    std::vector<Row> RowsSince(size_t mark) {
        size_t added = LogLines().size() - mark;
        std::vector<Row> rows = Rows();
        if (added > rows.size()) added = rows.size();
        return std::vector<Row>(rows.end() - static_cast<long>(added), rows.end());
    }
    std::vector<std::string> EventsSince(size_t mark) {
        const auto& e = sim::Events();
        return std::vector<std::string>(e.begin() + static_cast<long>(mark), e.end());
    }
    VESSELSTATUS StateOf(const char* name) { return sim::Status(oapiGetVesselByName(name)); }
    // The lines holding part that the server has received since it was last cleared, in order: waits until
    // there are at least expected of them (the client's small writes may come in late pieces), then a little
    // longer for any surplus.
    std::vector<std::string> WireWith(const std::string& part, size_t expected = 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (Matching(part, server_.Received(10)).size() < expected && std::chrono::steady_clock::now() < deadline) {
        }
        return Matching(part, server_.Received(100));
    }
    static std::vector<std::string> Matching(const std::string& part, const std::string& all) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) {
            std::string line = all.substr(start, nl - start + 1);
            if (line.find(part) != std::string::npos) lines.push_back(line);
        }
        return lines;
    }

    testsupport::LoopbackServer server_;
    OBJHANDLE own_ = nullptr;
};

}  // namespace teltest
