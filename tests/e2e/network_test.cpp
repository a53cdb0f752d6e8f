// tests/e2e/network_test.cpp — the network between users: two ngircd servers linked on loopback, one user on
// each, the telemetry exchange crossing the server-to-server link; and a user connected over IPv6.
#include <gtest/gtest.h>

#include <cstdio>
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

// A server listening on 127.0.0.1 and ::1; the module on 127.0.0.1, a peer (a plain client speaking the module's
// texts) on ::1, whose lines then carry its IPv6 address in their prefix.
class Ipv6PeerTest : public testsupport::WatchedServerTest {
protected:
    Ipv6PeerTest() : WatchedServerTest(WithIpv6()) {}
    static NgircdServer::Options WithIpv6() {
        NgircdServer::Options o;
        o.ipv6 = true;
        return o;
    }
    IrcClient peer6_;
};

// An absolute state message as a peer's module writes it, 3 km behind on the host's orbit.
std::string AbsoluteFrom(const OrbitPoint& p, const std::string& vessel) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "!Earth %f %f %f %f %f %f 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 123456 "
                  "deltaglider %s :DeltaGlider [ABS]",
                  p.pos.x, p.pos.y, p.pos.z, p.vel.x, p.vel.y, p.vel.z, vessel.c_str());
    return text;
}

TEST_F(Ipv6PeerTest, TelemetryAndPrivateMessagesOfAnIpv6UserArrive) {
    FlightHost::Setup setup = UserOn(server_.port(), "pilot", "GL-P", 0);
    setup.motion = false;  // the scripted peer does not fly on: nor does the host
    FlightHost pilot(setup);
    ASSERT_TRUE(StartAndJoin({&pilot}));
    ASSERT_TRUE(peer6_.Connect(server_.port(), "peer6", 5000, true));
    ASSERT_TRUE(peer6_.Join("#TELEMETRY"));

    ASSERT_TRUE(peer6_.Send("PRIVMSG #TELEMETRY :" + AbsoluteFrom(CircularOrbit(3000), "P6-Ship")));
    std::string seen;
    ASSERT_TRUE(watcher_.WaitFor(" P6-Ship :DeltaGlider", 5000, &seen));
    // What makes this case: the address, colons and all, in the prefix ("peer6!~peer6@0::1" on ngircd).
    ASSERT_EQ(seen.rfind(":peer6!", 0), 0u) << seen;
    ASSERT_NE(seen.substr(0, seen.find(' ')).find("::1"), std::string::npos) << seen;

    ASSERT_GE(pilot.WaitLog("Parsed: peer6 > Earth"), 0) << pilot.Dump();
    std::vector<VesselState> scene = pilot.State();
    ASSERT_EQ(CountNamed(scene, "peer6"), 1u);
    EXPECT_NEAR(Separation(scene, "GL-P", "peer6"), 3000, 1);
    // The first contact is answered, to the IPv6 user too.
    EXPECT_FALSE(peer6_.TextFrom("pilot", ":!Earth ", 10000).empty());

    ASSERT_TRUE(peer6_.Send("PRIVMSG pilot :hello over v6"));
    EXPECT_GE(pilot.WaitLog("MSG: peer6: hello over v6"), 0) << pilot.Dump();
    EXPECT_EQ(pilot.Quit().exitCode, 0);
}

}  // namespace
}  // namespace e2e
