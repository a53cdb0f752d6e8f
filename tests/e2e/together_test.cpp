// tests/e2e/together_test.cpp — two users in real time see one scene: the same separation at the same moment,
// each other within seconds of joining without a key, with a host of the earlier release too, and a user who
// quits or is kicked.
#include <cmath>
#include <cstdio>
#include <thread>

#include "crowd.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

class TogetherTest : public ServerTest {
protected:
    // alice's GL-A, and bob's GL-B 1 km behind it, both placed by UTC on one 400 km orbit.
    FlightHost::Setup Placed(const std::string& nick, const std::string& vessel, double behind,
                             const std::string& module = "") const {
        FlightHost::Setup s = User(nick, vessel, behind);
        s.utc = true;
        s.module = module;
        return s;
    }
    static bool Sees(const FlightHost& host, const FlightHost& other) {
        return HasCopiesOf(host, {const_cast<FlightHost*>(&other)});
    }
    // Seconds from now until each of a and b has a copy of the other; -1 after limit.
    static double UntilBothSee(const FlightHost& a, const FlightHost& b, double limit) {
        Stopwatch clock;
        while (!(Sees(a, b) && Sees(b, a))) {
            if (clock.Seconds() > limit) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return clock.Seconds();
    }
    // bob starts once alice has joined; seconds from bob's join until both see each other (-1: not within 20 s).
    double JoinLater(FlightHost& alice, FlightHost& bob) {
        if (!StartAndJoin({&alice})) return -2;
        bob.Start();
        if (bob.WaitLog("Joined #TELEMETRY", 0, 30000) < 0) return -2;
        return UntilBothSee(alice, bob, 20);
    }
};

// Each sends once (on joining) and nobody presses a key: listed at the same moment, both scenes hold one
// separation, which is the true one.
TEST_F(TogetherTest, BothSeeOneSeparationAtTheSameMoment) {
    FlightHost alice(Placed("alice", "GL-A", 0)), bob(Placed("bob", "GL-B", 1000));
    double seen = JoinLater(alice, bob);
    std::printf("without a key, each saw the other %.2f s after the later one joined\n", seen);
    RecordProperty("seen_s", std::to_string(seen));
    ASSERT_GE(seen, 0) << alice.Dump() << bob.Dump();
    EXPECT_LT(seen, 5.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));  // every answer is in
    double worst = 0;
    for (int i = 0; i < 5; ++i) {
        std::vector<VesselState> a = alice.State(), b = bob.State();
        double byAlice = Separation(a, "GL-A", "bob"), byBob = Separation(b, "GL-B", "alice");
        std::printf("listing %d: alice sees bob %.1f m away, bob sees alice %.1f m away (true: 1000 m)\n", i + 1,
                    byAlice, byBob);
        ASSERT_GT(byAlice, 0);
        ASSERT_GT(byBob, 0);
        EXPECT_NEAR(byAlice, byBob, 50.0);
        // The truth, to within a frame's flight (130 m): on a loaded machine a frame may be long.
        EXPECT_NEAR(byAlice, 1000.0, 150.0);
        worst = std::max(worst, std::fabs(byAlice - byBob));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    RecordProperty("disagreement_m", std::to_string(worst));
    alice.Do("quit");
    bob.Do("quit");
}

// A user who quits: one line on the other's page within 2 s; the copy stays where it was.
TEST_F(TogetherTest, AUserWhoQuitsIsShownAsLeftAtOnce) {
    FlightHost alice(Placed("alice", "GL-A", 0)), bob(Placed("bob", "GL-B", 1000));
    ASSERT_GE(JoinLater(alice, bob), 0) << alice.Dump() << bob.Dump();
    size_t from = alice.Log().size();
    Stopwatch clock;
    bob.Do("quit");
    long line = alice.WaitLog("bob left (", from, 5000);
    double after = clock.Seconds();
    std::printf("bob quit: alice's page said so %.2f s later\n", after);
    ASSERT_GE(line, 0) << alice.Dump();
    EXPECT_LT(after, 2.0);
    EXPECT_EQ(alice.CountLog("left (", from), 1u);
    EXPECT_EQ(CountNamed(alice.State(), "bob"), 1u) << "the copy stays";
    alice.Do("quit");
}

// The watcher, first in the channel, is its operator: it kicks alice, who says so, sends nothing while out and
// joins again by herself.
TEST_F(TogetherTest, KickedUserSaysSoAndJoinsAgain) {
    FlightHost alice(Placed("alice", "GL-A", 0));
    ASSERT_TRUE(StartAndJoin({&alice}));
    size_t from = alice.Log().size();
    ASSERT_TRUE(watcher_.Send("KICK #TELEMETRY alice :behave"));
    ASSERT_GE(alice.WaitLog("Kicked by watcher (behave)", from, 5000), 0) << alice.Dump();
    ASSERT_GE(alice.WaitLog("Joined #TELEMETRY", from, 5000), 0) << alice.Dump();
    alice.Do("quit");
}

struct Mixed {
    const char* name;
    bool oldFirst;  // the host of the earlier release is in the channel first
};

class EarlierReleaseTest : public TogetherTest, public ::testing::WithParamInterface<Mixed> {};

// A host of the earlier release announces nothing and advances nothing; either way round, both see each other
// within seconds of the later join, without a key.
TEST_P(EarlierReleaseTest, BothSeeEachOtherWithoutAKey) {
    FlightHost neo(Placed("neo", "GL-N", 0)), old(Placed("old", "GL-O", 1000, kOldRulePlugin));
    double seen = GetParam().oldFirst ? JoinLater(old, neo) : JoinLater(neo, old);
    std::printf("%s: both saw each other %.2f s after the later join\n", GetParam().name, seen);
    ASSERT_GE(seen, 0) << neo.Dump() << old.Dump();
    EXPECT_LT(seen, 5.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    double byNeo = Separation(neo.State(), "GL-N", "old");
    std::printf("%s: neo sees old %.1f m away (true: 1000 m)\n", GetParam().name, byNeo);
    // Its stamp is the moment it sends, up to a frame after the moment of its state (130 m in low orbit).
    EXPECT_NEAR(byNeo, 1000.0, 300.0);
    neo.Do("quit");
    old.Do("quit");
}

INSTANTIATE_TEST_SUITE_P(Ways, EarlierReleaseTest,
                         ::testing::Values(Mixed{"NewcomerOfThisRelease", true}, Mixed{"NewcomerOfTheEarlier", false}),
                         [](const ::testing::TestParamInfo<Mixed>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace e2e
