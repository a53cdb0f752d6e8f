// tests/hardening/hostile_peers_test.cpp — hostile users on the telemetry channel: undock notices from a
// vessel's namesake, states that walk or overflow, crowds of nicknames, poll storms and body-named senders.
// The module runs in-process as "alice" (flying AliceShip) with the host's clock under the test's control.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "../telemetry/telemetry_fixture.h"
#include "telemetry/copies.h"
#include "telemetry/state_limits.h"

// The case tables name only the fields that matter for each case.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace hardening {
namespace {

using teltest::Abs;
using teltest::kHome;
using teltest::Plus;
using teltest::Rel;
using teltest::Vec;

constexpr VECTOR3 kBob{6771000.0, 3000.0, 4000.0};

// An absolute state message with every vector given as text, so that a case can write any number.
std::string AbsText(const std::string& pos, const std::string& vel, const std::string& avel, const std::string& ori) {
    return "!Earth " + pos + " " + vel + " " + avel + " " + ori + " 123456 deltaglider BobShip :DeltaGlider [ABS]";
}

class HostilePeers : public teltest::TelemetryTest {
protected:
    void SetUp() override {
        TelemetryTest::SetUp();
        sim::SetMotion(false);  // copies stay where they were put
        OpenAndJoin();
        Settle();
    }
    // A first contact: the copy is made, and the forced send it raises is served and its window passes.
    void Meet(const char* sender, VECTOR3 pos) {
        flotilla::HandleTelemetry(Abs(pos).c_str(), sender);
        ASSERT_NE(oapiGetVesselByName(sender), nullptr) << sender;
        Settle();
    }
    bool DockedTo(OBJHANDLE other) {
        VESSEL* own = oapiGetVesselInterface(own_);
        return own->GetDockStatus(own->GetDockHandle(0)) == other;
    }
    int Copies() { return static_cast<int>(sim::VesselNames().size()) - 1; }  // all but AliceShip
};

// An undock notice naming us releases us only from the copy we made for its sender.
TEST_F(HostilePeers, UndockNoticeReleasesOnlyTheSendersCopy) {
    // A station of our scene, docked to us: its namesake on the channel cannot undock us from it.
    sim::NewVessel station;
    station.name = "GL-02";
    station.pos = Plus(kHome, {0, 0, 20});
    OBJHANDLE gl02 = sim::AddVessel(station);
    ASSERT_TRUE(sim::Dock(own_, 0, gl02, 0));
    for (const char* sender : {"GL-02", "gl-02"}) flotilla::HandleTelemetry("<alice -1 -1", sender);
    EXPECT_TRUE(DockedTo(gl02));
    EXPECT_EQ(oapiGetVesselByName("GL-02"), gl02) << "and no copy took its place";
    ASSERT_TRUE(sim::Undock(own_, 0));

    // bob's copy, docked to us: bob's notice releases it; a namesake in other letters does not.
    Meet("bob", Plus(kHome, {0, 0, 20}));
    OBJHANDLE copy = oapiGetVesselByName("bob");
    ASSERT_TRUE(sim::Dock(own_, 0, copy, 0));
    flotilla::HandleTelemetry("<alice -1 -1", "BOB");
    EXPECT_TRUE(DockedTo(copy));
    flotilla::HandleTelemetry("<carol -1 -1", "bob");  // names another user
    EXPECT_TRUE(DockedTo(copy));
    flotilla::HandleTelemetry("<alice -1 -1", "bob");
    EXPECT_FALSE(DockedTo(copy));
}

// Sixty relative states measured from the sender's own copy, each a step of 1e11 m and 1e5 m/s: the copy
// stays where bob's absolute state put it.
TEST_F(HostilePeers, RelativeStatesFromTheSendersOwnCopyDoNotWalkIt) {
    Meet("bob", kBob);
    for (int i = 0; i < 60; ++i) {
        std::string walk = "?bob 100000000000.000000 0.000000 0.000000 100000.000000 0.000000 0.000000 0.0 0.0 0.0 "
                           "0.0 0.0 0.0 123456 deltaglider BobShip :DeltaGlider";
        flotilla::HandleTelemetry(walk.c_str(), "bob");
        flotilla::HandleTelemetry(Abs(kBob, "REL:bob").c_str(), "bob");  // its tag names itself too
        sim::Frame();
    }
    VESSELSTATUS s = StateOf("bob");
    EXPECT_EQ(s.position.x, kBob.x);
    EXPECT_EQ(s.position.y, kBob.y);
    EXPECT_EQ(s.velocity.x, 1.0) << "the absolute state's velocity, nothing added";
}

// A relative state may be within the limits as received and beyond them once its reference's place is added.
TEST_F(HostilePeers, PlacedStatesAreCheckedAgainstTheLimits) {
    Meet("carol", {9e12, 0, 0});
    Meet("bob", kBob);
    flotilla::HandleTelemetry(Rel("carol", {9e12, 0, 0}).c_str(), "bob");
    EXPECT_EQ(StateOf("bob").position.x, kBob.x) << "1.8e13 m from the body";
    flotilla::HandleTelemetry(Rel("carol", {-9e12 + 5000, 0, 0}).c_str(), "bob");
    EXPECT_EQ(StateOf("bob").position.x, 5000.0) << "a sound relative state still moves the copy";
}

struct NumbersCase {
    const char* name;
    std::string avel = "0.010000 0.020000 0.030000";
    std::string ori = "0.100000 0.200000 0.300000";
    bool applied = false;
};

void PrintTo(const NumbersCase& c, std::ostream* os) { *os << c.name; }

class StateNumbers : public HostilePeers, public ::testing::WithParamInterface<NumbersCase> {};

// Angular velocity and orientation: finite, the rate at most kMaxAngularVelocity (length of the vector), each
// angle within kMaxOrientationAngle.
TEST_P(StateNumbers, AppliedOnlyWithinTheLimits) {
    const NumbersCase& c = GetParam();
    Meet("bob", kBob);
    flotilla::HandleTelemetry(AbsText(Vec(Plus(kBob, {0, 0, 10})), "1.0 2.0 3.0", c.avel, c.ori).c_str(), "bob");
    EXPECT_EQ(StateOf("bob").position.z, kBob.z + (c.applied ? 10 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, StateNumbers,
    ::testing::Values(NumbersCase{.name = "Sound", .applied = true},
                      NumbersCase{.name = "RateAtTheLimit", .avel = "60.0 0.0 80.0", .applied = true},
                      NumbersCase{.name = "RateBeyondTheLimit", .avel = "60.0 0.0 80.001"},
                      NumbersCase{.name = "HugeRate", .avel = "1e308 0 0"},
                      NumbersCase{.name = "InfiniteRate", .avel = "0 inf 0"},
                      NumbersCase{.name = "NanRate", .avel = "0 0 nan"},
                      NumbersCase{.name = "AngleAtTheLimit", .ori = "-12.566370 0 12.566370", .applied = true},
                      NumbersCase{.name = "AngleBeyondTheLimit", .ori = "0 12.5664 0"},
                      NumbersCase{.name = "HugeAngle", .ori = "0x1p1023 0 0"},
                      NumbersCase{.name = "InfiniteAngle", .ori = "0 0 -inf"},
                      NumbersCase{.name = "NanAngle", .ori = "nan 0 0"}),
    [](const ::testing::TestParamInfo<NumbersCase>& info) { return std::string(info.param.name); });

// 400 nicknames, each sending its state twice: at most 20 copies, and one console line for each sender that
// gets none. The longest frame is printed (a figure, not a test: bench/ measures).
TEST_F(HostilePeers, FourHundredSendersGetAtMostTwentyCopies) {
    size_t mark = LogLines().size();
    // Twenty texts a frame, about what one socket read holds.
    double worstMs = 0.0;
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 400; ++i) {
            std::string sender = "crowd" + std::to_string(i);
            flotilla::HandleTelemetry(Abs(Plus(kHome, {0, 1000.0 + i, 0})).c_str(), sender.c_str());
            if (i % 20 == 19) {
                sim::Frame();
                std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
                worstMs = std::max(worstMs, took.count());
                start = std::chrono::steady_clock::now();
            }
        }
    }
    EXPECT_EQ(Copies(), flotilla::kMaxCopies);
    std::string said = LogSince(mark);
    for (int i = 0; i < 400; ++i) {
        std::string sender = "crowd" + std::to_string(i);
        bool hasCopy = oapiGetVesselByName(sender.c_str()) != nullptr;
        EXPECT_EQ(Count(said, "No copy of " + sender + ": 20 copies already"), hasCopy ? 0 : 1) << sender;
    }
    printf("400 senders: %d copies, worst frame %.2f ms\n", Copies(), worstMs);

    // A peer with a copy is still followed.
    Settle();
    flotilla::HandleTelemetry(Abs(Plus(kHome, {0, 5, 0})).c_str(), "crowd0");
    EXPECT_EQ(StateOf("crowd0").position.y, 5.0);
}

// The user deletes a copy: its place is free for the next sender without a record.
TEST_F(HostilePeers, ADeletedCopyFreesItsPlace) {
    for (int i = 0; i < 25; ++i) {
        std::string sender = "crowd" + std::to_string(i);
        flotilla::HandleTelemetry(Abs(Plus(kHome, {0, 1000.0 + i, 0})).c_str(), sender.c_str());
    }
    ASSERT_EQ(Copies(), flotilla::kMaxCopies);
    // Our own record and crowd0 to crowd18 fill the table; crowd19 is the one copy beyond it.
    ASSERT_NE(oapiGetVesselByName("crowd19"), nullptr);
    ASSERT_EQ(oapiGetVesselByName("crowd20"), nullptr);
    oapiDeleteVessel(oapiGetVesselByName("crowd19"), nullptr);
    sim::Frame();
    Settle();
    flotilla::HandleTelemetry(Abs(kBob).c_str(), "latecomer");
    EXPECT_NE(oapiGetVesselByName("latecomer"), nullptr);
    EXPECT_EQ(Copies(), flotilla::kMaxCopies);
}

// 24 names each polling once every 12 s while bob sends a state every 2 s for 40 s: each of bob's states is
// applied (or overtaken by a newer one) within 10 s of arriving, and we answer with a send at most every 5 s.
TEST_F(HostilePeers, PollsFromManyNamesDoNotSilenceAPeer) {
    Meet("bob", kBob);
    server_.ClearReceived();
    const double start = sim::Now();
    std::vector<double> arrived;        // host time of bob's state i
    std::vector<double> applied(20, -1.0);
    int nextPoll = 0;
    for (double t = 0.0; t < 52.0; t += 1.0 / 60.0) {
        sim::SetClock(start + t);
        if (t < 40.0 && t >= 2.0 * static_cast<double>(arrived.size())) {
            arrived.push_back(t);
            VECTOR3 pos = Plus(kBob, {100.0 * static_cast<double>(arrived.size()), 0, 0});
            flotilla::HandleTelemetry(Abs(pos).c_str(), "bob");
        }
        if (t >= 0.5 * nextPoll && t < 40.0) {
            std::string poller = "poller" + std::to_string(nextPoll % 24);
            flotilla::HandleTelemetry("*POLL", poller.c_str());
            ++nextPoll;
        }
        sim::Frame();
        int newest = static_cast<int>(std::lround((StateOf("bob").position.x - kBob.x) / 100.0));
        for (int i = 0; i < newest && i < 20; ++i)
            if (applied[i] < 0) applied[i] = t;
    }
    ASSERT_EQ(arrived.size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
        ASSERT_GE(applied[i], 0.0) << "state " << i << " never applied";
        EXPECT_LE(applied[i] - arrived[i], 10.0) << "state " << i;
    }
    size_t sends = WireWith("PRIVMSG #telemetry :!").size();
    EXPECT_GE(sends, 5u) << "the polls are answered";
    EXPECT_LE(sends, 40u / 5u + 2u) << "one forced update answers all polls while it waits";
}

// A session restarts the host's clock: a sender's poll after that counts, though its last one has a later
// stamp.
TEST_F(HostilePeers, PollLimitSurvivesTheClockGoingBack) {
    flotilla::HandleTelemetry("*POLL", "bob");
    ASSERT_TRUE(flotilla::forceUpdate);
    Settle();
    ASSERT_FALSE(flotilla::forceUpdate);
    flotilla::HandleTelemetry("*POLL", "bob");
    EXPECT_FALSE(flotilla::forceUpdate) << "the same sender within 10 s";

    sim::SetClock(1.0);  // a new session
    flotilla::forceUpdateStamp = -3.0;
    flotilla::HandleTelemetry("*POLL", "bob");
    EXPECT_TRUE(flotilla::forceUpdate);
}

// Senders named like a celestial body or like a vessel docked to ours, get no copy; a
// peer's states then still find the body as their frame.
TEST_F(HostilePeers, SendersNamedLikeBodiesOrOurVesselsGetNoCopy) {
    sim::NewVessel station;
    station.name = "GL-02";
    station.pos = Plus(kHome, {0, 0, 20});
    OBJHANDLE gl02 = sim::AddVessel(station);
    ASSERT_TRUE(sim::Dock(own_, 0, gl02, 0));
    size_t mark = LogLines().size();
    struct Named {
        const char* sender;
        const char* said;
    };
    for (Named n : {Named{"Earth", "No copy of Earth: named like a celestial body"},
                    Named{"Sun", "No copy of Sun: named like a celestial body"},
                    Named{"Moon", "No copy of Moon: named like a celestial body"},
                    Named{"GL-02", "No copy of GL-02: named like a vessel of ours"}}) {
        for (int i = 0; i < 2; ++i) {
            flotilla::HandleTelemetry(Abs(kBob).c_str(), n.sender);
            flotilla::HandleTelemetry(Rel("alice", {1, 2, 3}).c_str(), n.sender);
        }
        EXPECT_EQ(Count(LogSince(mark), n.said), 1) << n.sender;
        EXPECT_FALSE(flotilla::IsRemoteVessel(n.sender));
    }
    EXPECT_EQ(sim::VesselNames(), (std::vector<std::string>{"AliceShip", "GL-02"}));
    EXPECT_EQ(oapiGetVesselByName("GL-02"), gl02);

    Meet("bob", kBob);
    EXPECT_EQ(StateOf("bob").referenceBody, sim::Body("Earth"));
}

}  // namespace
}  // namespace hardening
