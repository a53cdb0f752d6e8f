// tests/telemetry/two_hosts_test.cpp — two flotilla-host programs, alice and bob, each with its own working
// directory, settings and config/, fly in one scene through a real IRC server (ngircd) on loopback. A third,
// plain IRC client sits in the telemetry channel and sees what goes over the wire.
#include <cstdio>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/watched_server.h"

namespace {

using testsupport::ChildProcess;
using testsupport::TempDir;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

size_t Count(const std::vector<std::string>& lines, const std::string& text, size_t from = 0) {
    size_t n = 0;
    for (size_t i = from; i < lines.size(); ++i) n += lines[i] == text;
    return n;
}

// The three numbers of key in a state line.
std::vector<double> Vector(const std::string& json, const std::string& key) {
    size_t at = json.find("\"" + key + "\":[");
    if (at == std::string::npos) return {};
    const char* p = json.c_str() + at + key.size() + 4;
    std::vector<double> v;
    for (int i = 0; i < 3; ++i, ++p) v.push_back(strtod(p, const_cast<char**>(&p)));
    return v;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

size_t IndexOf(const std::vector<std::string>& lines, const std::string& text, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return i;
    return lines.size();
}

// One user: a working directory with netMFD.ini, config/ and a scenario, and flotilla-host in real time
// reading its script from the test.
class User {
public:
    User(const std::string& nick, int port, const std::string& vessel, const std::string& cls, double y,
         const std::vector<std::string>& classFiles) {
        dir_.Write("netMFD.ini", nick + "\n0\n0\nCLIENT\n127.0.0.1:" + std::to_string(port) + "\n");
        for (const std::string& c : classFiles) dir_.Write("config/" + c + ".cfg", "ClassName = " + c + "\n");
        dir_.Write("scene.txt", "VESSEL " + vessel + " " + cls + "\n  POS 6771000 " + std::to_string(y) +
                                    " 0\n  VEL 0 0.123456 -0.5\n  ORI 0.1 0.2 0.3\n  PORTS 1\nEND\n");
    }
    void Start() {
        host_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{FLOTILLA_BINARY_DIR "/flotilla-host", "--headless", "--no-motion", "--scenario",
                                     "scene.txt", "--run-for", "300", "--script", "-"},
            dir_.path());
    }
    void Do(const std::string& commands) { host_->Write(commands + "\n"); }
    std::vector<std::string> Log() const {
        std::vector<std::string> lines = Lines(dir_.Read("flotilla.log"));
        for (std::string& l : lines)
            if (l.size() >= 2) l = l.substr(1, l.size() - 2);  // each piece stands between double quotes
        return lines;
    }
    // Waits until the log holds a line containing text after line from; its index, or -1.
    long WaitLog(const std::string& text, size_t from = 0, int timeoutMs = 20000) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            std::vector<std::string> log = Log();
            size_t i = IndexOf(log, text, from);
            if (i < log.size()) return static_cast<long>(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return -1;
    }
    // The state line of one vessel, as "state" prints it now.
    // The script runs in order: a state asked after an "advance" comes once that has run.
    std::string State(const std::string& vessel, int timeoutMs = 5000) {
        Do("state");
        std::string line, prefix = "{\"name\":\"" + vessel + "\"";
        while (host_->ReadLine(line, timeoutMs))
            if (line.rfind(prefix, 0) == 0) return line;
        return "";
    }
    std::string Page() {
        Do("page\nstate");  // the state lines after the page mark its end
        std::string page, line;
        while (host_->ReadLine(line, 5000) && line[0] != '{') page += line + "\n";
        return page;
    }
    testsupport::ProcessResult Quit() {
        Do("quit");
        return host_->Wait(20000);
    }
    std::string Dump() const { return dir_.Read("flotilla.log"); }

private:
    TempDir dir_;
    std::unique_ptr<ChildProcess> host_;
};

class TwoHostsTest : public testsupport::WatchedServerTest {};

TEST_F(TwoHostsTest, AliceAndBobFlyTogether) {
    // alice flies a ShuttleA, which bob's installation lacks; bob's DeltaGlider is known to both. 8 km apart.
    User alice("alice", server_.port(), "GL-A", "ShuttleA", 0, {"DeltaGlider", "ShuttleA"});
    User bob("bob", server_.port(), "GL-B", "DeltaGlider", 8000, {"deltaglider"});
    bob.Start();
    ASSERT_GE(bob.WaitLog("Joined #TELEMETRY"), 0) << bob.Dump() << server_.Log();
    alice.Start();
    ASSERT_GE(alice.WaitLog("Joined #TELEMETRY"), 0) << alice.Dump() << server_.Log();

    // On joining, alice sends her state: bob's scene gains "alice", of class deltaglider, where alice said, flown
    // on by the age of her state (the hosts do not move their vessels, which hardly move: 0.5 m/s, and gravity's
    // pull of a few centimetres in the tenth of a second the state takes to arrive).
    std::string abs = Seen("alice", ":!Earth ");
    EXPECT_NE(abs.find(" deltaglider GL-A :ShuttleA [ABS]"), std::string::npos) << abs;
    long parsed = bob.WaitLog("Parsed: alice > Earth");
    ASSERT_GE(parsed, 0) << bob.Dump();
    std::vector<std::string> log = bob.Log();
    EXPECT_EQ(log[parsed - 2], "alice position error: -0.00km");
    EXPECT_EQ(log[parsed - 1], "Forceupdate: forceabsolute set");
    std::string copy = bob.State("alice");
    EXPECT_TRUE(StartsWith(copy, "{\"name\":\"alice\",\"class\":\"deltaglider\",\"body\":\"Earth\",")) << copy;
    std::vector<double> expect[] = {{6771000, 0, 0}, {0, 0.123456, -0.5}, {0.1, 0.2, 0.3}};
    const char* keys[] = {"pos", "vel", "ori"};
    const double slack[] = {2.0, 5.0, 5e-7};  // a second's flight at most; orientation is not flown on
    for (int k = 0; k < 3; ++k) {
        std::vector<double> got = Vector(copy, keys[k]);
        ASSERT_EQ(got.size(), 3u) << copy;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expect[k][i], slack[k]) << keys[k] << " " << copy;
    }

    // bob's forced update answers with a relative send against his copy of alice; alice makes her copy of bob.
    EXPECT_NE(Seen("bob", ":!Earth ").find(" :DeltaGlider [REL:alice]"), std::string::npos);
    std::string rel = Seen("bob", ":?alice ");
    ASSERT_TRUE(StartsWith(rel, "?alice ")) << rel;
    // bob measured from his copy of alice, flown on by its age: 8 km to the metre or two.
    double dx = 0, dy = 0, dz = 0;
    ASSERT_EQ(std::sscanf(rel.c_str(), "?alice %lf %lf %lf", &dx, &dy, &dz), 3) << rel;
    EXPECT_NEAR(dy, 8000.0, 2.0) << rel;
    EXPECT_NE(rel.find(" 0.000000 0.000000 0.000000 0.100000 0.200000 0.300000 "), std::string::npos) << rel;
    ASSERT_GE(alice.WaitLog("Parsed: bob > Earth"), 0) << alice.Dump();
    std::string bobCopy = alice.State("bob");
    EXPECT_NE(bobCopy.find("\"class\":\"DeltaGlider\",\"body\":\"Earth\","), std::string::npos) << bobCopy;
    std::vector<double> at = Vector(bobCopy, "pos");
    ASSERT_EQ(at.size(), 3u) << bobCopy;
    EXPECT_NEAR(at[1], 8000.0, 2.0) << bobCopy;

    // Once bob's skip window has passed, alice's relative send places her copy against bob's own vessel.
    alice.Do("advance 4\nkey 6");
    EXPECT_NE(Seen("alice", "[REL:bob]", 25000), "");
    rel = Seen("alice", ":?bob ");
    ASSERT_EQ(std::sscanf(rel.c_str(), "?bob %lf %lf %lf", &dx, &dy, &dz), 3) << rel;
    EXPECT_NEAR(dy, -8000.0, 2.0) << rel;
    ASSERT_GE(bob.WaitLog("Parsed: alice > bob (8.00km)"), 0) << bob.Dump();
    EXPECT_NE(bob.Page().find("\n#408040 Parsed: alice > bob (8.00km)\n"), std::string::npos);

    // Key 8 on alice, once her own skip window (from serving her forced update) has passed: bob raises a
    // forced update and sends once it is served.
    size_t before = bob.Log().size();
    alice.Do("advance 2\nkey 9");
    EXPECT_EQ(Seen("alice", ":*POLL"), "*POLL");
    long poll = bob.WaitLog("Forceupdate: POLL request rec'd", before);
    ASSERT_GE(poll, 0) << bob.Dump();
    EXPECT_GE(bob.WaitLog("Sent: Earth < bob", poll), 0) << bob.Dump();
    EXPECT_NE(Seen("bob", "[REL:alice]"), "");
    // alice keeps bob's copy where his absolute message puts it and places it by his relative one.
    EXPECT_GE(alice.WaitLog("Parsed: bob > alice (8.00km)"), 0) << alice.Dump();
    EXPECT_NE(alice.Page().find("\n#408040 Parsed: bob > alice (8.00km)\n"), std::string::npos);

    // Main engine on alice: one forced update, a send every 10 s while it burns, one more after.
    before = alice.Log().size();
    alice.Do("thrust GL-A main 1\nadvance 21\nthrust GL-A main 0\nadvance 3");
    long thrust = alice.WaitLog("Forceupdate: thrusting", before);
    ASSERT_GE(thrust, 0) << alice.Dump();
    ASSERT_NE(alice.State("GL-A", 40000), "");
    log = alice.Log();
    EXPECT_EQ(Count(log, "Forceupdate: thrusting", before), 1u) << alice.Dump();
    EXPECT_EQ(Count(log, "Sent: Earth < alice", static_cast<size_t>(thrust)), 3u) << alice.Dump();

    // Docked to each other's copies; alice undocks and tells bob, whose vessel comes free of her copy.
    bob.Do("dock GL-B 0 alice");
    alice.Do("dock GL-A 0 bob\nadvance 2\nundock GL-A 0");
    EXPECT_EQ(Seen("alice", ":<"), "<bob -1 -1");
    std::string free;
    for (int i = 0; i < 50 && free.find("\"docked\":[null]") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        free = bob.State("GL-B");
    }
    EXPECT_NE(free.find("\"docked\":[null]"), std::string::npos) << free;

    // By now both have run more than 30 s: each has pinged the other and answered the other's ping.
    EXPECT_GE(alice.WaitLog("NOTICE bob : PING "), 0) << alice.Dump();
    EXPECT_GE(bob.WaitLog("NOTICE alice : PING "), 0) << bob.Dump();

    EXPECT_EQ(alice.Quit().exitCode, 0);
    EXPECT_EQ(bob.Quit().exitCode, 0);
}

}  // namespace
