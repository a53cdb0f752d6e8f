// tests/e2e/pair_test.cpp — two users in one 400 km orbit, 5 km apart, flying in real time with motion on: copies
// where the owner said, relative sends both ways, one separation on both sides, thrust cadence, dock and undock.
#include <cmath>
#include <thread>

#include "e2e_fixture.h"

namespace e2e {
namespace {

class PairTest : public ServerTest {
protected:
    // alice flies a ShuttleA, which bob's installation lacks, 5 km behind bob's DeltaGlider.
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        FlightHost::Setup a = User("alice", "GL-A", 5000);
        a.cls = "ShuttleA";
        a.classFiles = {"DeltaGlider", "ShuttleA"};
        FlightHost::Setup b = User("bob", "GL-B", 0);
        b.classFiles = kGliderOnly;
        alice_ = std::make_unique<FlightHost>(a);
        bob_ = std::make_unique<FlightHost>(b);
        ASSERT_TRUE(StartAndJoin({alice_.get(), bob_.get()}));
    }

    std::unique_ptr<FlightHost> alice_, bob_;
};

Vec3 At(const std::vector<double>& n, int first) { return {n[first], n[first + 1], n[first + 2]}; }

TEST_F(PairTest, CopiesFollowTheOwnersStateAndBothSidesAgreeOnTheSeparation) {
    ASSERT_TRUE(Meet(*alice_, *bob_));
    std::vector<VesselState> aliceScene = alice_->State();
    ASSERT_NE(Find(aliceScene, "bob"), nullptr) << alice_->Dump();
    EXPECT_EQ(Find(aliceScene, "bob")->cls, "DeltaGlider");

    // Within 14 999 m alice sends relative to her copy of bob; bob places his copy of her against his own
    // vessel (the dark green line), of the class his installation has.
    alice_->Do("key 6");
    std::string rel = Seen("alice", ":?bob ");
    EXPECT_NE(rel.find(" deltaglider GL-A :ShuttleA"), std::string::npos) << rel;
    std::vector<double> n = MessageNumbers(rel);
    ASSERT_EQ(n.size(), 12u) << rel;
    long parsed = bob_->WaitLog("Parsed: alice > bob (");
    ASSERT_GE(parsed, 0) << bob_->Dump();
    std::vector<VesselState> bobScene = bob_->State();
    const VesselState* copy = Find(bobScene, "alice");
    const VesselState* own = Find(bobScene, "GL-B");
    ASSERT_TRUE(copy && own) << bob_->Dump();
    EXPECT_EQ(copy->cls, "deltaglider");
    EXPECT_EQ(copy->body, "Earth");
    // Placed at the differences as sent. Both have flown on since, on neighbouring circular orbits, which
    // turns the difference vectors but keeps their lengths.
    EXPECT_NEAR(Length(copy->pos - own->pos), Length(At(n, 0)), 1.0);
    EXPECT_NEAR(Length(copy->vel - own->vel), Length(At(n, 3)), 0.01);
    for (auto [got, want] : {std::pair{copy->avel, At(n, 6)}, std::pair{copy->ori, At(n, 9)}}) {
        EXPECT_NEAR(got.x, want.x, 5e-7);
        EXPECT_NEAR(got.y, want.y, 5e-7);
        EXPECT_NEAR(got.z, want.z, 5e-7);
    }
    double shown = std::strtod(bob_->Log()[parsed].c_str() + std::string("Parsed: alice > bob (").size(), nullptr);
    EXPECT_NEAR(shown * 1000, Length(At(n, 0)), 5.01);

    // bob answers alice's poll (key 8) with the same kind of send, placed against her own vessel.
    size_t pollAt = bob_->Log().size();
    alice_->Do("key 9");
    EXPECT_EQ(Seen("alice", ":*POLL"), "*POLL");
    long poll = bob_->WaitLog("Forceupdate: POLL request rec'd", pollAt);
    ASSERT_GE(poll, 0) << bob_->Dump();
    EXPECT_GE(bob_->WaitLog("Sent: alice < bob (", poll), 0) << bob_->Dump();
    parsed = alice_->WaitLog("Parsed: bob > alice (");
    ASSERT_GE(parsed, 0) << alice_->Dump();
    EXPECT_NE(bob_->Page().find("\n#408040 Parsed: alice > bob ("), std::string::npos);
    EXPECT_NE(alice_->Page().find("\n#408040 Parsed: bob > alice ("), std::string::npos);

    aliceScene = alice_->State();
    bobScene = bob_->State();
    double seenByAlice = Separation(aliceScene, "GL-A", "bob");
    double seenByBob = Separation(bobScene, "GL-B", "alice");
    RecordProperty("separation_alice_m", std::to_string(seenByAlice));
    RecordProperty("separation_bob_m", std::to_string(seenByBob));
    std::printf("separation: alice sees %.1f m, bob sees %.1f m\n", seenByAlice, seenByBob);
    EXPECT_GT(seenByAlice, 3000);
    EXPECT_LT(seenByAlice, 14999);
    EXPECT_NEAR(seenByAlice, seenByBob, 100) << alice_->Dump() << bob_->Dump();
    // The console's distance is the one in the scene.
    shown = std::strtod(alice_->Log()[parsed].c_str() + std::string("Parsed: bob > alice (").size(), nullptr);
    EXPECT_NEAR(shown * 1000, seenByAlice, 20);

    // Docked to each other's copies, moving as one; alice undocks and tells bob, whose vessel comes free.
    bob_->Do("dock GL-B 0 alice");
    alice_->Do("dock GL-A 0 bob\nadvance 2\nundock GL-A 0");
    EXPECT_EQ(Seen("alice", ":<"), "<bob -1 -1");
    EXPECT_GE(alice_->WaitLog("REQUESTING GLOBAL UPDATE"), 0);
    std::vector<std::string> docked;
    for (int i = 0; i < 50; ++i) {
        const VesselState* own = Find(bobScene = bob_->State(), "GL-B");
        ASSERT_NE(own, nullptr);
        docked = own->docked;
        if (docked == std::vector<std::string>{""}) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(docked, std::vector<std::string>{""}) << bob_->Dump();

    EXPECT_EQ(alice_->Quit().exitCode, 0);
    EXPECT_EQ(bob_->Quit().exitCode, 0);
}

TEST_F(PairTest, ThrustSendsEveryTenSecondsWhileItLastsAndOnceAfter) {
    ASSERT_TRUE(Meet(*alice_, *bob_));
    size_t aliceFrom = alice_->Log().size(), bobFrom = bob_->Log().size();
    Stopwatch clock;
    LogClock aliceLog(*alice_, clock);
    // 3 m/s^2 out of the orbit's plane for 25 s: the two stay within relative range.
    alice_->Do("thrust GL-A main 0.15\nadvance 25\nthrust GL-A main 0");
    aliceLog.Watch(28);

    std::vector<double> thrusting = aliceLog.TimesOf("Forceupdate: thrusting", aliceFrom);
    std::vector<double> sends = aliceLog.TimesOf("Sent: Earth < alice", aliceFrom);
    ASSERT_EQ(thrusting.size(), 1u) << alice_->Dump();
    ASSERT_EQ(sends.size(), 3u) << alice_->Dump();
    EXPECT_NEAR(sends[0] - thrusting[0], 10, 0.5);
    EXPECT_NEAR(sends[1] - sends[0], 10, 0.5);
    EXPECT_NEAR(sends[2] - thrusting[0], 25, 0.5);  // as soon as the engine stops
    // Every one of them reached bob and moved his copy of alice.
    EXPECT_EQ(bob_->CountLog("Parsed: alice > bob (", bobFrom), 3u) << bob_->Dump();
    EXPECT_EQ(bob_->CountLog("Skipping telem", bobFrom), 0u);
}

}  // namespace
}  // namespace e2e
