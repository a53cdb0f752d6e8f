// tests/core/scheduler_test.cpp — the per-frame scheduler: periods, strict comparison, order, cadence, reconnect.
#include <gtest/gtest.h>

#include <cmath>

#include "core_fixture.h"

using namespace flotilla;

namespace {

// Adds nothing to CoreTest; it only groups the scheduler tests that take no parameter under one
// suite name.
class Scheduler : public CoreTest {};

// One recorded call name and the spacing in seconds that the test expects between its consecutive
// calls.
struct PeriodCase {
    const char* what;
    double period;
};

class SchedulerPeriod : public CoreTest, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(SchedulerPeriod, FiresOnceEachPeriodWhileConnected) {
    OpenPage(true);
    // 65 s is more than twice the longest period in the table (30 s), so even PingPeers is called
    // more than once.
    sim::Advance(65.0);
    ExpectPeriod(fakes::Of(GetParam().what), GetParam().period);
}

// The name generator returns the call name, so an instance is reported as, for example,
// Timers/SchedulerPeriod.FiresOnceEachPeriodWhileConnected/PingPeers.
INSTANTIATE_TEST_SUITE_P(Timers, SchedulerPeriod,
                         ::testing::Values(PeriodCase{"PollSocket", 0.11}, PeriodCase{"JoinTelemetry", 1.5},
                                           PeriodCase{"CheckDocking", 1.5}, PeriodCase{"PingPeers", 30.0}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Scheduler, ReconnectEveryTenSecondsWhileDisconnected) {
    OpenPage(false);
    ASSERT_EQ(fakes::Of("Connect").size(), 1u);  // the page's own attempt, at 0 s
    sim::Advance(45.0);
    auto attempts = fakes::Of("Connect");
    // The page's own attempt at 0 s is not part of the 10 s cadence, so it is removed first;
    // retries at 10, 20, 30 and 40 s then give the four expected, and 50 s lies past the 45 s run.
    attempts.erase(attempts.begin());
    EXPECT_EQ(attempts.size(), 4u);
    ExpectPeriod(attempts, 10.0);
    // While disconnected, neither the socket poll nor the join step may run.
    EXPECT_TRUE(fakes::Of("PollSocket").empty());
    EXPECT_TRUE(fakes::Of("JoinTelemetry").empty());
}

TEST_F(Scheduler, TimersCompareStrictly) {
    OpenPage(false);
    FrameAt(9.5);
    FrameAt(10.0);
    EXPECT_EQ(fakes::Of("Connect").size(), 1u) << "the clock equal to stamp plus period does not fire";
    // The comparison is strict: 10.0 equals the 0 s attempt plus 10 s and fires nothing, while the
    // next representable double above 10.0 fires the second attempt.
    FrameAt(std::nextafter(10.0, 11.0));
    EXPECT_EQ(fakes::Of("Connect").size(), 2u);
}

TEST_F(Scheduler, JoinOnlyWhileAJoinFlagIsFalseButDockingAlways) {
    OpenPage(true);
    orbiterJoined = telemetryJoined = true;
    // With both join flags true, no join is tried in 10 s, but the docking check keeps running.
    sim::Advance(10.0);
    EXPECT_TRUE(fakes::Of("JoinTelemetry").empty());
    EXPECT_FALSE(fakes::Of("CheckDocking").empty());
    orbiterJoined = false;  // the chat channel is never joined by us, so the join step keeps asking
    // 2 s is longer than the 1.5 s join period.
    sim::Advance(2.0);
    EXPECT_FALSE(fakes::Of("JoinTelemetry").empty());
}

TEST_F(Scheduler, StepsRunInOrderWithinOneFrame) {
    OpenPage(true);
    telemetryJoined = true;
    // Only the calls of the frame at 100 s are compared; that time is past every timer's period,
    // so each step is due once.
    fakes::calls.clear();
    FrameAt(100.0);
    std::vector<std::string> order;
    for (const auto& c : fakes::calls) order.push_back(c.what);
    EXPECT_EQ(order, (std::vector<std::string>{"PollSocket", "JoinTelemetry", "CheckDocking", "PingPeers",
                                               "SendTelemetry sent"}));
}

TEST_F(Scheduler, LosingTheConnectionMidFrameStillRunsTheLaterSteps) {
    OpenPage(true);
    telemetryJoined = true;
    // A first frame at 5 s sets the timers, so the frame at 100 s finds every one of them due
    // again.
    FrameAt(5.0);
    fakes::calls.clear();
    fakes::dropOnPoll = true;  // the poll finds the connection gone and clears the flags
    FrameAt(100.0);
    std::vector<std::string> order;
    for (const auto& c : fakes::calls) order.push_back(c.what);
    // The dropped connection still lets the join, docking and ping steps run; the send is
    // declined, and a Connect attempt comes last in the same frame.
    EXPECT_EQ(order, (std::vector<std::string>{"PollSocket", "JoinTelemetry", "CheckDocking", "PingPeers",
                                               "SendTelemetry declined", "Connect"}));
}

class RegularSend : public CoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RegularSend, WaitsSixtySecondsOrTwentyInServerMode) {
    OpenPage(true);
    // The parameter is serverMode: true expects sends 20 s apart, false 60 s apart, and 130 s
    // holds at least two 60 s sends.
    serverMode = GetParam();
    telemetryJoined = true;
    sim::Advance(130.0);
    ExpectPeriod(fakes::Of("SendTelemetry sent"), GetParam() ? 20.0 : 60.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, RegularSend, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Server" : "Client"); });

TEST_F(Scheduler, RegularSendIsAskedEveryFrameUntilJoined) {
    OpenPage(true);
    // At 61 s the regular send is past its 60 s wait, so every frame asks; it is declined once per
    // frame while not joined (five frames, five declines).
    sim::SetClock(61.0);
    fakes::calls.clear();
    for (int i = 0; i < 5; ++i) sim::Frame();
    EXPECT_EQ(fakes::Of("SendTelemetry declined").size(), 5u);
    telemetryJoined = true;
    sim::Frame();
    sim::Frame();
    // Once joined, two frames give one send, so the wait starts again after a send instead of
    // asking in the next frame.
    EXPECT_EQ(fakes::Of("SendTelemetry sent").size(), 1u);
}

TEST_F(Scheduler, ThrustRaisesOnceSendsEveryTenSecondsAndOnceMoreAfter) {
    OpenPage(true);
    telemetryJoined = true;
    sim::Advance(20.0);
    fakes::calls.clear();
    fakes::thrusting = true;
    sim::Frame();
    double start = sim::Now();
    EXPECT_EQ(fakes::Of("RaiseForceUpdate thrusting").size(), 1u);
    EXPECT_TRUE(fakes::Of("SendTelemetry").empty()) << "no send in the frame the thrust is first seen";
    sim::Advance(35.0);
    EXPECT_EQ(fakes::Of("RaiseForceUpdate").size(), 1u) << "raised once while the thrust lasts";
    auto sends = fakes::Of("SendTelemetry sent");
    ASSERT_EQ(sends.size(), 3u);
    // The spacing is measured from the frame where the thrust was first seen: sends at 10, 20 and
    // 30 s after it are the three that fall within 35 s.
    ExpectPeriod(sends, 10.0, start);
    fakes::thrusting = false;
    fakes::calls.clear();
    sim::Frame();
    ASSERT_EQ(fakes::Of("SendTelemetry sent").size(), 1u) << "one last update once the thrust stops";
    EXPECT_FALSE(forceUpdate);
}

TEST_F(Scheduler, ForcedUpdateWaitsForOneAndAHalfSecondsAfterTheLastSend) {
    OpenPage(true);
    telemetryJoined = true;
    FrameAt(5.0);
    ASSERT_TRUE(sim::Key(0, kKeySend));
    // The first press at 5 s sends; the second comes within 1.5 s of that send.
    ASSERT_TRUE(sim::Key(0, kKeySend));  // too soon: raises a forced update
    ASSERT_TRUE(forceUpdate);
    fakes::calls.clear();
    FrameAt(6.0);
    FrameAt(6.5);
    EXPECT_TRUE(fakes::Of("SendTelemetry").empty()) << "the clock equal to last send plus 1.5 s does not serve it";
    // The stamp takes the clock of each frame that begins with the flag set: 6.0, then 6.5.
    EXPECT_DOUBLE_EQ(forceUpdateStamp, 6.5);
    // 6.51 is past 5 + 1.5, so this frame serves the forced update.
    FrameAt(6.51);
    EXPECT_EQ(fakes::Of("SendTelemetry sent").size(), 1u);
    EXPECT_FALSE(forceUpdate);
    EXPECT_DOUBLE_EQ(forceUpdateStamp, 6.51) << "the last frame that began with the flag set";
    FrameAt(8.0);
    EXPECT_DOUBLE_EQ(forceUpdateStamp, 6.51) << "the stamp moves only in frames that begin with the flag set";
}

TEST_F(Scheduler, ForcedUpdateRaisedAndServedInOneFrameOpensNoWindow) {
    OpenPage(true);
    telemetryJoined = true;
    fakes::raiseOnPoll = true;  // a poll request arrives with the socket poll
    // The poll raises the request, and the same frame's send serves it, so no later frame begins
    // with the flag set.
    FrameAt(10.0);
    EXPECT_EQ(fakes::Of("SendTelemetry sent").size(), 1u);
    EXPECT_FALSE(forceUpdate);
    // The stamp keeps the value -3.0 because no frame began with the flag set.
    EXPECT_DOUBLE_EQ(forceUpdateStamp, -3.0);
}

TEST_F(Scheduler, NoReconnectWithoutAnOpenPage) {
    OpenPage(false);
    // Closes the only page; from here no reconnect may be tried.
    sim::CloseDisplay(0);
    fakes::calls.clear();
    orbiterJoined = telemetryJoined = true;
    sim::Advance(35.0);
    EXPECT_TRUE(fakes::Of("Connect").empty());
    EXPECT_FALSE(orbiterJoined) << "the reconnect check still clears the join flags";
    EXPECT_FALSE(telemetryJoined);
    // Reopening the page brings exactly one attempt, without waiting for the 10 s cadence.
    ASSERT_TRUE(sim::OpenDisplay(0, 256, 220));  // the page's constructor tries at once
    EXPECT_EQ(fakes::Of("Connect").size(), 1u);
}

TEST_F(Scheduler, UnloadLeavesConnectionAndVesselsAlone) {
    OpenPage(true);
    AddShip("Other", {6772000, 0, 0});
    fakes::calls.clear();
    // The unload must unregister the mode, send no line and leave both vessels, while
    // TrackedVessel() no longer returns any vessel.
    opcDLLExit(nullptr);
    EXPECT_FALSE(sim::ModeRegistered("FlotillaMFD"));
    EXPECT_TRUE(fakes::Of("SendLine").empty()) << "no QUIT or anything else at unload";
    EXPECT_EQ(sim::VesselNames().size(), 2u);
    EXPECT_EQ(TrackedVessel(), nullptr);
    opcDLLInit(nullptr);  // the fixture unloads again at the end
}

}  // namespace
