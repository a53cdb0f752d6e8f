// tests/e2e/restart_test.cpp — the IRC server goes down and comes back in the middle of a session: both users drop,
// reconnect on their own, join again and go on exchanging, with one copy each of the other's vessel.
#include <thread>

#include "e2e_fixture.h"

namespace e2e {
namespace {

class RestartTest : public ServerTest {};

// Index of the n-th (0-based) log line that contains text; -1 when there are fewer.
long Nth(const std::vector<std::string>& log, const std::string& text, int n) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].find(text) != std::string::npos && n-- == 0) return static_cast<long>(i);
    return -1;
}

// Real-time seconds until a host's log holds the n-th line containing text; -1 after timeoutSeconds.
double SecondsUntil(const FlightHost& host, const std::string& text, int n, double timeoutSeconds) {
    Stopwatch clock;
    while (clock.Seconds() < timeoutSeconds) {
        if (Nth(host.Log(), text, n) >= 0) return clock.Seconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

TEST_F(RestartTest, ExchangeResumesAfterTheServerComesBack) {
    FlightHost alice(User("alice", "GL-A", 3000)), bob(User("bob", "GL-B", 0));
    ASSERT_TRUE(StartAndJoin({&alice, &bob}));
    ASSERT_TRUE(Meet(alice, bob));

    // Down: each module finds the closed connection at its next socket poll (every 0.11 s).
    server_.Stop();
    for (FlightHost* h : {&alice, &bob})
        EXPECT_GE(SecondsUntil(*h, "Socket error. Disconnected.", 0, 1.0), 0) << h->Dump();
    std::string page = alice.Page();
    EXPECT_EQ(page.substr(0, page.find('\n')), "kestrel's IRC - disconnected - alice");

    // Back on the same port: the reconnect check (every 10 s) connects again, the join check joins.
    ASSERT_TRUE(server_.Start()) << server_.error();
    Stopwatch sinceBack;
    double connected[2] = {-1, -1};
    FlightHost* hosts[2] = {&alice, &bob};
    while ((connected[0] < 0 || connected[1] < 0) && sinceBack.Seconds() < 15) {
        for (int i = 0; i < 2; ++i)
            if (connected[i] < 0 && Nth(hosts[i]->Log(), "Connected.", 1) >= 0) connected[i] = sinceBack.Seconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("reconnected after the server came back: alice %.2f s, bob %.2f s\n", connected[0], connected[1]);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(connected[i], 0) << hosts[i]->Dump() << server_.Log();
        EXPECT_LE(connected[i], 10.5) << hosts[i]->nick() << " took longer than the reconnect period";
        EXPECT_GE(SecondsUntil(*hosts[i], "Joined #TELEMETRY", 1, 5.0), 0) << hosts[i]->Dump();
    }
    testsupport::IrcClient watcher;
    ASSERT_TRUE(watcher.Connect(server_.port(), "watcher"));
    ASSERT_TRUE(watcher.Join("#TELEMETRY"));

    // Each sent its state as it joined again, and each moved its copy of the other with it. The exchange then
    // resumes where it stood: relative sends, each side's existing copy moved.
    // The watcher's join, silent, is greeted with one more send from each 2 s later: all are more than 1.5 s
    // old before the keys below.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    size_t aliceFrom = alice.Log().size(), bobFrom = bob.Log().size();
    alice.Do("key 6");
    EXPECT_FALSE(watcher.TextFrom("alice", ":?bob ", 10000).empty());
    EXPECT_GE(bob.WaitLog("Parsed: alice > bob (", bobFrom), 0) << bob.Dump();
    alice.Do("key 9");
    EXPECT_GE(alice.WaitLog("Parsed: bob > alice (", aliceFrom), 0) << alice.Dump();
    EXPECT_EQ(alice.CountLog("Skipping telem", aliceFrom) + bob.CountLog("Skipping telem", bobFrom), 0u)
        << alice.Dump() << bob.Dump();

    // Nothing lost, nothing doubled: each scene holds its own vessel and one copy of the other's.
    std::vector<VesselState> a = alice.State(), b = bob.State();
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(CountNamed(a, "GL-A"), 1u);
    EXPECT_EQ(CountNamed(a, "bob"), 1u);
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(CountNamed(b, "GL-B"), 1u);
    EXPECT_EQ(CountNamed(b, "alice"), 1u);
    EXPECT_NEAR(Separation(a, "GL-A", "bob"), Separation(b, "GL-B", "alice"), 100);

    EXPECT_EQ(alice.Quit().exitCode, 0);
    EXPECT_EQ(bob.Quit().exitCode, 0);
}

}  // namespace
}  // namespace e2e
