// tests/e2e/network_test.cpp — an IRC network of two ngircd servers linked on loopback, one user on each: the
// telemetry exchange crosses the server-to-server link.
#include <gtest/gtest.h>

#include <thread>

#include "e2e_fixture.h"

namespace e2e {
namespace {

using testsupport::IrcClient;
using testsupport::NgircdServer;

class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (NgircdServer::Program().empty()) GTEST_SKIP() << "ngircd is not installed";
        // one connects to two; two accepts one.
        NgircdServer::Link(one_, two_, "flotilla-link");
        ASSERT_TRUE(two_.Start()) << two_.error();
        ASSERT_TRUE(one_.Start()) << one_.error();
        ASSERT_TRUE(watcher_.Connect(one_.port(), "watcher"));
        ASSERT_TRUE(watcher_.Join("#TELEMETRY"));
        ASSERT_TRUE(probe_.Connect(two_.port(), "probe"));
        Stopwatch clock;
        ASSERT_TRUE(LinkUp(30)) << "--- one:\n" << one_.Log() << "--- two:\n" << two_.Log();
        std::printf("servers linked after %.1f s\n", clock.Seconds());
    }

    // The link is up once a user of server one can see a user of server two. (Asked once a second: the
    // server slows down a client that asks more often.)
    bool LinkUp(double seconds) {
        Stopwatch clock;
        while (clock.Seconds() < seconds) {
            watcher_.Send("WHOIS probe");
            if (watcher_.WaitFor(" 311 watcher probe ", 1000)) return true;
        }
        return false;
    }

    NgircdServer one_, two_;
    IrcClient watcher_, probe_;
};

TEST_F(NetworkTest, UsersOnLinkedServersFlyTogether) {
    FlightHost alice(UserOn(one_.port(), "alice", "GL-A", 4000)), bob(UserOn(two_.port(), "bob", "GL-B", 0));
    ASSERT_TRUE(StartAndJoin({&alice, &bob}));

    // alice, on server one, sends: bob, on server two, makes his copy and answers across the link.
    ASSERT_TRUE(Meet(alice, bob));
    EXPECT_FALSE(watcher_.TextFrom("bob", ":!Earth ", 5000).empty());

    // Relative both ways, each placed against the receiver's own vessel, one separation on both sides.
    size_t aliceFrom = alice.Log().size(), bobFrom = bob.Log().size();
    alice.Do("key 6");
    ASSERT_GE(bob.WaitLog("Parsed: alice > bob (", bobFrom), 0) << bob.Dump();
    alice.Do("key 9");
    ASSERT_GE(bob.WaitLog("Forceupdate: POLL request rec'd", bobFrom), 0) << bob.Dump();
    ASSERT_GE(alice.WaitLog("Parsed: bob > alice (", aliceFrom), 0) << alice.Dump();
    std::vector<VesselState> a = alice.State(), b = bob.State();
    EXPECT_EQ(CountNamed(a, "bob"), 1u);
    EXPECT_EQ(CountNamed(b, "alice"), 1u);
    EXPECT_NEAR(Separation(a, "GL-A", "bob"), Separation(b, "GL-B", "alice"), 100);

    EXPECT_EQ(alice.Quit().exitCode, 0);
    EXPECT_EQ(bob.Quit().exitCode, 0);
}

}  // namespace
}  // namespace e2e
