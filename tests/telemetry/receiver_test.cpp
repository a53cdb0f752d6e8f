// tests/telemetry/receiver_test.cpp — what a peer's texts do to the local scene and console.
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "core/entry.h"
#include "telemetry_fixture.h"

namespace teltest {
namespace {

using flotilla::kDarkBlue;
using flotilla::kDarkGreen;
using flotilla::kDarkRed;
using flotilla::kOlive;
using flotilla::kWhite;

const VECTOR3 kBob = Plus(kHome, {0, 5000, 0});

class ReceiverTest : public TelemetryTest {
protected:
    void SetUp() override {
        TelemetryTest::SetUp();
        OpenPage();
    }
    // bob's first absolute state message creates his copy; the forced update it raises is then served.
    void EstablishBob(VECTOR3 at = kBob) {
        flotilla::HandleTelemetry(Abs(at).c_str(), "bob");
        ASSERT_NE(oapiGetVesselByName("bob"), nullptr);
        Settle();
    }
};

void ExpectAt(const char* name, VECTOR3 p) {
    VESSELSTATUS s = sim::Status(oapiGetVesselByName(name));
    EXPECT_NEAR(s.position.x, p.x, 1e-6);
    EXPECT_NEAR(s.position.y, p.y, 1e-6);
    EXPECT_NEAR(s.position.z, p.z, 1e-6);
}

void ExpectRows(const std::vector<Row>& got, const std::vector<Row>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text) << "row " << i;
        EXPECT_EQ(got[i].colour, want[i].colour) << "row " << i << " " << want[i].text;
    }
}

// The outcome table for the usual pair (absolute, then relative) from one sender, in one read.
struct Outcome {
    const char* name;
    bool established;          // bob has a record and a copy at kBob before the pair
    VECTOR3 absAt;             // position in the absolute message
    std::string tag;           // its mode tag
    std::string relReference;  // reference of the relative message; empty: none sent
    VECTOR3 relDiff;
    std::vector<Row> rows;
    std::vector<std::string> events;
    VECTOR3 finalAt;
    double storedError;
};

class ReceiverOutcome : public ReceiverTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(ReceiverOutcome, RowByRow) {
    const Outcome& c = GetParam();
    if (c.established) EstablishBob();
    size_t mark = Mark(), events = sim::Events().size();
    flotilla::HandleTelemetry(Abs(c.absAt, c.tag).c_str(), "bob");
    if (!c.relReference.empty()) flotilla::HandleTelemetry(Rel(c.relReference, c.relDiff).c_str(), "bob");
    ExpectRows(RowsSince(mark), c.rows);
    EXPECT_EQ(EventsSince(events), c.events);
    ExpectAt("bob", c.finalAt);
    EXPECT_TRUE(flotilla::IsRemoteVessel("bob"));
    EXPECT_DOUBLE_EQ(flotilla::GetPositionError("bob"), c.storedError);
    EXPECT_TRUE(sim::Errors().empty()) << sim::Errors().front();
}

const VECTOR3 kNear = Plus(kHome, {0, 3000, 4000});  // 5 km from AliceShip, 4.47 km from bob's copy
const VECTOR3 kFar = Plus(kBob, {0, 0, 200000});

INSTANTIATE_TEST_SUITE_P(
    Table, ReceiverOutcome,
    ::testing::Values(
        Outcome{"FirstContactAbsolute", false, kBob, "ABS", "", {},
                {{kDarkRed, "bob position error: -0.00km"},
                 {kWhite, "Forceupdate: forceabsolute set"},
                 {kDarkBlue, "Parsed: bob > Earth"}},
                {"create bob DeltaGlider"}, kBob, 0.0},
        // The forced update the absolute message raised is still pending: the relative one is skipped.
        Outcome{"FirstContactRelative", false, kNear, "REL:alice", "alice", {0, 3000, 4000},
                {{kDarkRed, "bob position error: -0.00km"},
                 {kWhite, "Forceupdate: forceabsolute set"},
                 {kDarkBlue, "Parsed: bob > Earth"},
                 {kOlive, "Skipping telem from bob"}},
                {"create bob DeltaGlider"}, kNear, 0.0},
        Outcome{"KnownAbsolute", true, Plus(kBob, {0, 0, 1000}), "ABS", "", {},
                {{kDarkRed, "bob position error: 1.00km"}, {kDarkBlue, "Parsed: bob > Earth"}},
                {"state bob"}, Plus(kBob, {0, 0, 1000}), 1000.0},
        Outcome{"KnownGoodReference", true, kNear, "REL:alice", "alice", {0, 3000, 4000},
                {{kDarkRed, "bob position error: 4.47km"}, {kDarkGreen, "Parsed: bob > alice (5.00km)"}},
                {"state bob"}, kNear, std::sqrt(2000.0 * 2000.0 + 4000.0 * 4000.0)},
        Outcome{"KnownFailingReference", true, kNear, "REL:carol", "carol", {0, 3000, 4000},
                {{kDarkRed, "bob position error: 4.47km"}, {kDarkBlue, "Parsed: bob > Earth"}},
                {"state bob"}, kNear, std::sqrt(2000.0 * 2000.0 + 4000.0 * 4000.0)},
        Outcome{"Lost", true, kFar, "REL:alice", "alice", {0, 3000, 4000},
                {{kDarkRed, "bob position error: 200.00km"},
                 {kWhite, "Forceupdate: forceabsolute set"},
                 {kDarkBlue, "Parsed: bob > Earth"},
                 {kOlive, "Skipping telem from bob"}},
                {"state bob"}, kFar, 200000.0}),
    [](const ::testing::TestParamInfo<Outcome>& i) { return std::string(i.param.name); });

TEST_F(ReceiverTest, RelativeAfterLossIsIgnoredUntilAnAbsoluteCorrects) {
    EstablishBob();
    flotilla::HandleTelemetry(Abs(kFar).c_str(), "bob");
    Settle();
    size_t mark = Mark(), events = sim::Events().size();
    flotilla::HandleTelemetry(Rel("alice", {0, 3000, 4000}).c_str(), "bob");
    ExpectRows(RowsSince(mark), {{kOlive, "Ignored relative telem from bob"}});
    EXPECT_TRUE(EventsSince(events).empty());
    // The next absolute message is applied in any case, measured against the corrected copy.
    mark = Mark();
    flotilla::HandleTelemetry(Abs(kFar).c_str(), "bob");
    ExpectRows(RowsSince(mark), {{kDarkRed, "bob position error: 0.00km"},
                                 {kWhite, "Forceupdate: forceabsolute set"},
                                 {kDarkBlue, "Parsed: bob > Earth"}});
}

// Limits: the reference limit 49999.0 m and the loss limit 120000.0 m are inclusive.
struct Limit {
    const char* name;
    double referenceError;  // stored for carol, the reference named in the relative message
    bool relativeApplied;
};

class ReferenceLimit : public ReceiverTest, public ::testing::WithParamInterface<Limit> {};

TEST_P(ReferenceLimit, DecidesRelativePlacement) {
    EstablishBob();
    OBJHANDLE carol = AddShip("carol", Plus(kHome, {0, -2000, 0}));
    ASSERT_NE(carol, nullptr);
    VESSELSTATUS any{};
    flotilla::AddRemoteVessel("carol", nullptr, any);
    flotilla::SetPositionError("carol", GetParam().referenceError);
    size_t events = sim::Events().size();
    flotilla::HandleTelemetry(Rel("carol", {10, 20, 30}).c_str(), "bob");
    if (GetParam().relativeApplied) {
        EXPECT_EQ(EventsSince(events), std::vector<std::string>{"state bob"});
        ExpectAt("bob", Plus(Plus(kHome, {0, -2000, 0}), {10, 20, 30}));
    } else {
        EXPECT_TRUE(EventsSince(events).empty());
        ExpectAt("bob", kBob);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReferenceLimit,
                         ::testing::Values(Limit{"AtLimit", 49999.0, true}, Limit{"AboveLimit", 49999.5, false},
                                           Limit{"Unmeasured", -1.0, true}),
                         [](const ::testing::TestParamInfo<Limit>& i) { return std::string(i.param.name); });

TEST_F(ReceiverTest, LossLimitIsInclusive) {
    EstablishBob();
    size_t mark = Mark();
    flotilla::HandleTelemetry(Abs(Plus(kBob, {0, 0, 120000.0})).c_str(), "bob");
    ExpectRows(RowsSince(mark), {{kDarkRed, "bob position error: 120.00km"}, {kDarkBlue, "Parsed: bob > Earth"}});
    EXPECT_FALSE(flotilla::forceUpdate);
    mark = Mark();
    flotilla::HandleTelemetry(Abs(Plus(kBob, {0, 0, 240000.5})).c_str(), "bob");
    ExpectRows(RowsSince(mark), {{kDarkRed, "bob position error: 120.00km"},
                                 {kWhite, "Forceupdate: forceabsolute set"},
                                 {kDarkBlue, "Parsed: bob > Earth"}});
}

TEST_F(ReceiverTest, RelativeAgainstAnotherCopyIsPrintedInDarkBlueWithItsDistance) {
    EstablishBob();
    OBJHANDLE carol = AddShip("carol", Plus(kHome, {0, -2000, 0}));
    ASSERT_NE(carol, nullptr);
    VESSELSTATUS any{};
    flotilla::AddRemoteVessel("carol", nullptr, any);
    size_t mark = Mark();
    flotilla::HandleTelemetry(Rel("carol", {0, 3000, 4000}).c_str(), "bob");
    ExpectRows(RowsSince(mark), {{kDarkBlue, "Parsed: bob > carol (5.00km)"}});
    VESSELSTATUS s = StateOf("bob");
    EXPECT_EQ(s.referenceBody, sim::Body("Earth"));
    EXPECT_NEAR(s.velocity.x, 0.5, 1e-9);  // carol stands still: velocity difference as sent
    EXPECT_NEAR(s.orientation.z, 0.03, 1e-9);
}

TEST_F(ReceiverTest, RelativeAgainstARecordWithoutVesselIsPlacedAroundTheSun) {
    EstablishBob();
    VESSELSTATUS any{};
    flotilla::AddRemoteVessel("carol", nullptr, any);
    size_t mark = Mark();
    flotilla::HandleTelemetry(Rel("carol", {10, 20, 30}).c_str(), "bob");
    ExpectRows(RowsSince(mark), {{kDarkBlue, "Parsed: bob > carol (-0.00km)"}});
    VESSELSTATUS s = StateOf("bob");
    EXPECT_EQ(s.referenceBody, sim::Body("Sun"));
    ExpectAt("bob", {10, 20, 30});
}

TEST_F(ReceiverTest, RelativeStateBeyondTheRangeOfADoubleIsRejected) {
    EstablishBob();
    ASSERT_NE(AddShip("carol", {1e308, 0, 0}), nullptr);
    VESSELSTATUS any{};
    flotilla::AddRemoteVessel("carol", nullptr, any);
    size_t mark = Mark(), events = sim::Events().size();
    flotilla::HandleTelemetry(Rel("carol", {1e308, 0, 0}).c_str(), "bob");
    EXPECT_TRUE(RowsSince(mark).empty());
    EXPECT_TRUE(EventsSince(events).empty());
    ExpectAt("bob", kBob);
}

TEST_F(ReceiverTest, AppliedStateCarriesNoEngineLevelsAndTheSentVectors) {
    EstablishBob();
    flotilla::HandleTelemetry(Abs(kBob).c_str(), "bob");
    VESSELSTATUS s = StateOf("bob");
    EXPECT_EQ(s.referenceBody, sim::Body("Earth"));
    EXPECT_DOUBLE_EQ(s.velocity.y, 2.0);
    EXPECT_DOUBLE_EQ(s.angularVelocity.x, 0.1);
    EXPECT_DOUBLE_EQ(s.orientation.y, 0.02);
    EXPECT_EQ(s.fuelLevel, 0.0);
    EXPECT_EQ(s.mainEngineLevel, 0.0);
    EXPECT_EQ(s.flightStatus, 0);
}

TEST_F(ReceiverTest, LogHoldsTheLinesOfFirstContact) {
    flotilla::HandleTelemetry(Abs(kBob).c_str(), "bob");
    std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"\"bob position error: -0.00km\"", "\"Forceupdate: forceabsolute set\"",
                                        "\"Parsed: bob > Earth\""}));
}

// Skip window: while a forced update is pending and until 3.0 s after the last frame in which it was.
TEST_F(ReceiverTest, StateMessagesWaitOutAForcedUpdateAndThreeSecondsAfter) {
    EstablishBob();
    flotilla::HandleTelemetry("*POLL", "carol");
    ASSERT_TRUE(flotilla::forceUpdate);
    size_t mark = Mark(), events = sim::Events().size();
    flotilla::HandleTelemetry(Abs(kBob).c_str(), "bob");
    flotilla::HandleTelemetry(Rel("alice", {1, 1, 1}).c_str(), "bob");
    ExpectRows(RowsSince(mark), {{kOlive, "Skipping telem from bob"}, {kOlive, "Skipping telem from bob"}});
    while (flotilla::forceUpdate) sim::Frame();
    double served = sim::Now();
    sim::SetClock(served + 2.99);
    mark = Mark();
    flotilla::HandleTelemetry(Abs(kBob).c_str(), "bob");
    ExpectRows(RowsSince(mark), {{kOlive, "Skipping telem from bob"}});
    EXPECT_TRUE(EventsSince(events).empty());
    sim::SetClock(served + 3.0);
    mark = Mark();
    flotilla::HandleTelemetry(Abs(kBob).c_str(), "bob");
    EXPECT_EQ(RowsSince(mark).back().text, "Parsed: bob > Earth");
}

// First contacts inside the skip window: a sender with neither a record nor a vessel of its name is taken, so
// that a crowd that starts together does not lose each other's first messages. Everyone else waits.
struct WindowCase {
    const char* name;
    const char* sender;
    bool relative;
    std::vector<Row> rows;
    std::vector<std::string> events;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class SkipWindowCases : public ReceiverTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(SkipWindowCases, OnlyFirstContactsPass) {
    const WindowCase& c = GetParam();
    EstablishBob();
    AddShip("Station", Plus(kHome, {0, 0, 9000}));  // a scenario vessel, no user's record
    flotilla::HandleTelemetry("*POLL", "carol");
    ASSERT_TRUE(flotilla::forceUpdate);
    size_t mark = Mark(), events = sim::Events().size();
    std::string text = c.relative ? Rel("alice", {0, 3000, 4000}) : Abs(kNear);
    flotilla::HandleTelemetry(text.c_str(), c.sender);
    ExpectRows(RowsSince(mark), c.rows);
    EXPECT_EQ(EventsSince(events), c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Window, SkipWindowCases,
    ::testing::Values(
        WindowCase{"NewSenderAbsolute", "dave", false,
                   {{kDarkRed, "dave position error: -0.00km"},
                    {kWhite, "Forceupdate: forceabsolute set"},
                    {kDarkBlue, "Parsed: dave > Earth"}},
                   {"create dave DeltaGlider"}},
        // Marked for an absolute state, as outside the window: the relative one is not applied.
        WindowCase{"NewSenderRelative", "dave", true, {{kOlive, "Ignored relative telem from dave"}}, {}},
        WindowCase{"KnownSender", "bob", false, {{kOlive, "Skipping telem from bob"}}, {}},
        WindowCase{"SenderNamedLikeAScenarioVessel", "Station", false, {{kOlive, "Skipping telem from Station"}},
                   {}}),
    [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

// With the table full (our record and 19 users), a 21st user's first message makes a copy without a record;
// from then on the copy's name exists, and its messages wait out the window like a known sender's.
TEST_F(ReceiverTest, TwentyFirstUserIsTakenOnceThenWaitsOutTheWindow) {
    VESSELSTATUS ws = StateOf("AliceShip");
    flotilla::AddRemoteVessel("alice", nullptr, ws);
    for (int i = 1; i <= 19; ++i) flotilla::AddRemoteVessel(("u" + std::to_string(i)).c_str(), nullptr, ws);
    flotilla::HandleTelemetry("*POLL", "carol");
    ASSERT_TRUE(flotilla::forceUpdate);
    size_t mark = Mark();
    flotilla::HandleTelemetry(Abs(kNear).c_str(), "u21");
    ASSERT_NE(oapiGetVesselByName("u21"), nullptr);
    EXPECT_FALSE(flotilla::IsRemoteVessel("u21"));
    EXPECT_EQ(RowsSince(mark).back().text, "Parsed: u21 > Earth");
    mark = Mark();
    size_t events = sim::Events().size();
    flotilla::HandleTelemetry(Abs(kNear).c_str(), "u21");
    ExpectRows(RowsSince(mark), {{kOlive, "Skipping telem from u21"}});
    EXPECT_TRUE(EventsSince(events).empty());
}

// Through the server: a forced update raised by a read and served in the same frame opens no skip window,
// while a relative message in that same read is still skipped.
class ReceiverWireTest : public TelemetryTest {};

TEST_F(ReceiverWireTest, ForcedUpdateServedInItsOwnFrameOpensNoSkipWindow) {
    OpenAndJoin();
    sim::Advance(2.0);  // more than 1.5 s since the join's send: a forced update is served at once
    size_t mark = Mark();
    server_.Send(":bob!bob@127.0.0.1 PRIVMSG #telemetry :" + Abs(kNear, "REL:alice") + "\r\n" +
                 ":bob!bob@127.0.0.1 PRIVMSG #telemetry :" + Rel("alice", {0, 3000, 4000}) + "\r\n");
    for (int i = 0; i < 200 && !oapiGetVesselByName("bob"); ++i) sim::Frame();
    ASSERT_NE(oapiGetVesselByName("bob"), nullptr);
    EXPECT_FALSE(flotilla::forceUpdate);  // served in the frame that raised it
    std::vector<Row> rows = RowsSince(mark);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[3].text, "Skipping telem from bob");
    EXPECT_EQ(WireWith("PRIVMSG #telemetry :", 2).size(), 2u);  // our forced send, relative to bob's new copy

    sim::Advance(0.5);
    mark = Mark();
    server_.Send(":bob!bob@127.0.0.1 PRIVMSG #telemetry :" + Abs(kNear, "REL:alice") + "\r\n" +
                 ":bob!bob@127.0.0.1 PRIVMSG #telemetry :" + Rel("alice", {0, 3000, 4001}) + "\r\n");
    for (int i = 0; i < 200 && RowsSince(mark).size() < 2; ++i) sim::Frame();
    ExpectRows(RowsSince(mark), {{kDarkRed, "bob position error: 0.00km"}, {kDarkGreen, "Parsed: bob > alice (5.00km)"}});
    ExpectAt("bob", Plus(kHome, {0, 3000, 4001}));
}

TEST_F(ReceiverTest, PollsAndUndockNoticesAreHandledDuringTheSkipWindow) {
    EstablishBob();
    ASSERT_TRUE(sim::Dock(own_, 0, oapiGetVesselByName("bob"), 0));
    flotilla::HandleTelemetry("*POLL", "carol");
    ASSERT_TRUE(flotilla::forceUpdate);
    flotilla::HandleTelemetry("<alice -1 -1", "bob");
    OBJHANDLE docked = oapiGetVesselInterface(own_)->GetDockStatus(oapiGetVesselInterface(own_)->GetDockHandle(0));
    EXPECT_EQ(docked, nullptr);
}

TEST_F(ReceiverTest, PollRequests) {
    struct Case {
        const char* text;
        bool raises;
    } cases[] = {{"*POLL", true}, {"*hello *POLL please", true}, {"*poll", false}, {"*", false}, {"POLL", false}};
    int sender = 0;
    for (const Case& c : cases) {
        Settle();  // each case starts without a pending update
        size_t mark = Mark();
        // A sender of its own per case: one sender's polls are honoured once in 10 s.
        flotilla::HandleTelemetry(c.text, ("carol" + std::to_string(sender++)).c_str());
        std::vector<Row> rows = RowsSince(mark);
        if (c.raises) {
            ExpectRows(rows, {{kWhite, "Forceupdate: POLL request rec'd"}});
        } else {
            EXPECT_TRUE(rows.empty()) << c.text;
        }
        EXPECT_EQ(flotilla::forceUpdate, c.raises) << c.text;
    }
}

// One sender's polls raise a forced update at most once in 10 s; a poll too soon shows its line and raises
// nothing. Other senders have periods of their own.
TEST_F(ReceiverTest, PollsAreHonouredOncePerSenderEveryTenSeconds) {
    struct Step {
        double at;  // seconds after the first poll
        const char* sender;
        bool raises;
    } steps[] = {{0.0, "carol", true}, {5.0, "carol", false}, {5.0, "dave", true},  {10.0, "carol", false},
                 {10.05, "carol", true}, {12.0, "dave", false}, {15.1, "dave", true}, {16.0, "carol", false}};
    const double start = sim::Now() + 1.0;
    for (const Step& s : steps) {
        flotilla::forceUpdate = false;  // as if served: no frames run, so the clock stays where it is put
        sim::SetClock(start + s.at);
        size_t mark = Mark();
        flotilla::HandleTelemetry("*POLL", s.sender);
        ExpectRows(RowsSince(mark), {{kWhite, "Forceupdate: POLL request rec'd"}});
        EXPECT_EQ(flotilla::forceUpdate, s.raises) << s.sender << " at " << s.at;
    }
}

// Twenty senders' periods at once: a twenty-first is not honoured until one of them is over, since a forced
// update is under way anyway; the table holds no more.
TEST_F(ReceiverTest, PollLimitKeepsTwentySendersAtOnce) {
    const double start = sim::Now();
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(flotilla::HonourPoll(("p" + std::to_string(i)).c_str())) << i;
    EXPECT_FALSE(flotilla::HonourPoll("late"));
    EXPECT_FALSE(flotilla::HonourPoll("p7"));
    sim::SetClock(start + 10.5);
    EXPECT_TRUE(flotilla::HonourPoll("late"));
    EXPECT_TRUE(flotilla::HonourPoll("p7"));
    EXPECT_FALSE(flotilla::HonourPoll("late"));
}

// Through the server: one peer polls every second for 40 s while another sends its state every 5 s. Each of
// the well-behaved peer's 10 s has a state message applied.
TEST_F(ReceiverWireTest, PollFloodFromOnePeerLeavesAnotherPeerHeard) {
    OpenAndJoin();
    flotilla::HandleTelemetry(Abs(kBob).c_str(), "bob");  // first contact; its forced send goes out
    sim::Advance(5.0);
    // Every poll and state message shows a line. Virtual frames outrun loopback delivery, so frames run with
    // short real pauses until the line is there.
    auto deliver = [this](const std::string& text, const char* from) {
        size_t mark = Mark();
        server_.Send(std::string(":") + from + "!u@127.0.0.1 PRIVMSG #telemetry :" + text + "\r\n");
        for (int i = 0; i < 2000 && Mark() == mark; ++i) {
            sim::Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return RowsSince(mark);
    };
    const double start = sim::Now();
    std::vector<double> applied, skipped;
    for (int second = 0; second < 40; ++second) {
        while (sim::Now() < start + second) sim::Frame();
        ASSERT_FALSE(deliver("*POLL", "mallory").empty()) << "poll at " << second << " s";
        if (second % 5 != 0) continue;
        while (sim::Now() < start + second + 0.5) sim::Frame();
        std::vector<Row> rows = deliver(Abs(Plus(kBob, {0, 0, double(second)})), "bob");
        ASSERT_FALSE(rows.empty()) << "bob's message at " << second << " s was not handled";
        (rows.back().text == "Parsed: bob > Earth" ? applied : skipped).push_back(sim::Now() - start);
    }
    for (double window = 0.0; window < 40.0; window += 10.0) {
        int in = 0;
        for (double t : applied) in += t >= window && t < window + 10.0;
        EXPECT_GE(in, 1) << "nothing of bob's applied between " << window << " and " << window + 10.0 << " s";
    }
    EXPECT_GE(applied.size(), 4u);
    printf("bob's messages: %zu applied, %zu skipped\n", applied.size(), skipped.size());
}

TEST_F(ReceiverTest, AnyTextRecordsTheLocalNicknameOnceWithoutAVessel) {
    size_t events = sim::Events().size();
    flotilla::HandleTelemetry("hello there", "carol");
    flotilla::HandleTelemetry(">not telemetry", "carol");
    EXPECT_STREQ(flotilla::RemoteVesselName(0), "alice");
    EXPECT_EQ(flotilla::RemoteVesselName(1), nullptr);
    EXPECT_TRUE(EventsSince(events).empty());
    EXPECT_EQ(oapiGetVesselByName("alice"), nullptr);
}

TEST_F(ReceiverTest, UndockNoticeReleasesTheTrackedVesselFromTheSendersCopy) {
    EstablishBob();
    OBJHANDLE bob = oapiGetVesselByName("bob");
    ASSERT_TRUE(sim::Dock(own_, 0, bob, 0));
    VESSEL* own = oapiGetVesselInterface(own_);
    struct Case {
        const char* text;
        const char* sender;
        bool undocks;
    } cases[] = {{"<carol -1 -1", "bob", false}, {"<alice -1 -1", "dave", false}, {"<", "bob", false},
                 {"<alice -1 -1", "bob", true}};
    for (const Case& c : cases) {
        flotilla::HandleTelemetry(c.text, c.sender);
        EXPECT_EQ(own->GetDockStatus(own->GetDockHandle(0)) == nullptr, c.undocks) << c.text << " from " << c.sender;
    }
}

TEST_F(ReceiverTest, NothingHappensWithoutATrackedVessel) {
    flotilla::SetTrackedVessel(nullptr);
    size_t mark = Mark(), events = sim::Events().size();
    flotilla::HandleTelemetry("*POLL", "carol");
    flotilla::HandleTelemetry(Abs(kBob).c_str(), "bob");
    EXPECT_FALSE(flotilla::forceUpdate);
    EXPECT_TRUE(RowsSince(mark).empty());
    EXPECT_TRUE(EventsSince(events).empty());
    EXPECT_FALSE(flotilla::IsRemoteVessel("alice"));
}

// A landed copy is made anew by each applied absolute message, its class resolved like any creation.
TEST_F(ReceiverTest, LandedCopyIsRecreatedWithAResolvedClass) {
    flotilla::HandleTelemetry(Abs(kBob, "ABS", "Tug").c_str(), "bob");
    Settle();
    sim::SetLanded(oapiGetVesselByName("bob"), true);
    size_t events = sim::Events().size();
    flotilla::HandleTelemetry(Abs(kBob, "ABS", "Tug").c_str(), "bob");
    // The host deletes at the end of the frame; the copy is made anew in the frame after.
    sim::Advance(0.05);
    EXPECT_EQ(EventsSince(events), (std::vector<std::string>{"delete bob", "create bob deltaglider"}));
    EXPECT_TRUE(sim::Errors().empty()) << sim::Errors().front();
    ExpectAt("bob", kBob);
    // A relative message moves a landed copy instead.
    sim::SetLanded(oapiGetVesselByName("bob"), true);
    events = sim::Events().size();
    flotilla::HandleTelemetry(Rel("alice", {1, 2, 3}).c_str(), "bob");
    EXPECT_EQ(EventsSince(events), std::vector<std::string>{"state bob"});
}

TEST_F(ReceiverTest, TrackingACopyThatIsRecreatedLeavesNoDanglingVessel) {
    EstablishBob();
    sim::SetFocus(oapiGetVesselByName("bob"));
    ASSERT_TRUE(sim::Key(0, 47));  // V: the focus vessel, bob's copy, becomes the tracked one
    Settle();
    sim::SetLanded(oapiGetVesselByName("bob"), true);
    sim::ClearRecords();
    flotilla::HandleTelemetry(Abs(kBob).c_str(), "bob");
    sim::Advance(0.05);
    // The copy went; the focus vessel is tracked from then on, never a copy (the focus went to our own).
    ASSERT_NE(flotilla::TrackedVessel(), nullptr);
    EXPECT_STREQ(flotilla::TrackedVessel()->GetName(), "AliceShip");
    EXPECT_TRUE(Logged("bob is gone; tracking AliceShip"));
    flotilla::HandleTelemetry(Abs(kBob).c_str(), "bob");
    flotilla::CheckDocking();
    EXPECT_FALSE(flotilla::IsThrusting());
    sim::Advance(70.0);
    EXPECT_TRUE(sim::Errors().empty()) << sim::Errors().front();
}

// A copy deleted in the host (a crash, the scenario editor) comes back with its owner's next state, with the
// same one record; the tracked vessel is not touched.
TEST_F(ReceiverTest, DeletedCopyComesBackWithItsOwnersNextState) {
    EstablishBob();
    OBJHANDLE copy = oapiGetVesselByName("bob");
    opcDeleteVessel(copy);
    oapiDeleteVessel(copy);
    sim::Advance(1.0);
    ASSERT_NE(flotilla::TrackedVessel(), nullptr);
    EXPECT_STREQ(flotilla::TrackedVessel()->GetName(), "AliceShip");
    size_t mark = Mark();
    flotilla::HandleTelemetry(Abs(Plus(kBob, {0, 0, 500})).c_str(), "bob");
    ASSERT_NE(oapiGetVesselByName("bob"), nullptr);
    ExpectAt("bob", Plus(kBob, {0, 0, 500}));
    EXPECT_EQ(RowsSince(mark).back().text, "Parsed: bob > Earth");
    int records = 0;
    for (int i = 0; i < flotilla::kRemoteVessels; ++i)
        if (const char* n = flotilla::RemoteVesselName(i)) records += std::string(n) == "bob";
    EXPECT_EQ(records, 1);
    EXPECT_TRUE(sim::Errors().empty()) << sim::Errors().front();
}

// A scenario vessel named like a new sender gives way to the sender's copy; the user's own vessels do not.
TEST_F(ReceiverTest, StaleVesselOfANewSenderIsReplaced) {
    AddShip("ISS", kBob, "ProjectAlpha");
    size_t events = sim::Events().size();
    flotilla::HandleTelemetry(Rel("alice", {0, 3000, 4000}).c_str(), "ISS");
    // Recorded by the replacement, the copy is made once the old vessel has gone, where the message places it.
    EXPECT_TRUE(flotilla::IsRemoteVessel("ISS"));
    sim::Advance(0.05);
    EXPECT_EQ(EventsSince(events), (std::vector<std::string>{"delete ISS", "create ISS DeltaGlider"}));
    ExpectAt("ISS", Plus(kHome, {0, 3000, 4000}));
}

TEST_F(ReceiverTest, APeerCannotTakeTheUserVesselsByItsName) {
    OBJHANDLE other = AddShip("Other", Plus(kHome, {0, 0, 100}));
    sim::SetFocus(other);  // tracked: AliceShip; focus: Other
    for (const char* sender : {"AliceShip", "Other"}) {
        size_t mark = Mark(), events = sim::Events().size();
        flotilla::HandleTelemetry(Abs(kBob).c_str(), sender);
        flotilla::HandleTelemetry(Rel("alice", {1, 2, 3}).c_str(), sender);
        flotilla::HandleTelemetry("*POLL", sender);
        EXPECT_TRUE(EventsSince(events).empty()) << sender;
        // Said once, however many texts the sender sends.
        std::string said;
        for (const Row& r : RowsSince(mark)) said += r.text;
        EXPECT_EQ(said, std::string("No copy of ") + sender + ": named like a vessel of ours");
        EXPECT_FALSE(flotilla::IsRemoteVessel(sender));
    }
    EXPECT_NE(oapiGetVesselByName("AliceShip"), nullptr);
    EXPECT_NE(oapiGetVesselByName("Other"), nullptr);
}

// An installation without config/deltaglider.cfg: a peer flying a class we lack gets no copy, since the
// host refuses the fallback class too.
class NoFallbackClassTest : public ReceiverTest {
protected:
    void SetUpFiles() override {
        dir_.Write("config/Shuttle.cfg", "ClassName = Shuttle\n");
        dir_.Write("netMFD.ini", "alice 0 0 x 127.0.0.1:" + std::to_string(server_.port()) + "\n");
    }
    std::vector<std::string> Records() {
        std::vector<std::string> names;
        for (int i = 0; i < 20; ++i)
            if (const char* name = flotilla::RemoteVesselName(i)) names.push_back(name);
        return names;
    }
};

TEST_F(NoFallbackClassTest, UnknownClassTakesOneRecordAndIsReportedOnce) {
    size_t mark = Mark();
    for (int i = 0; i < 25; ++i) {
        flotilla::HandleTelemetry(Abs(kBob, "ABS", "XR5").c_str(), "mallory");
        Settle();
    }
    EXPECT_EQ(oapiGetVesselByName("mallory"), nullptr);
    EXPECT_EQ(Records(), (std::vector<std::string>{"alice", "mallory"}));
    std::string said = LogSince(mark);
    EXPECT_EQ(Count(said, "No copy of mallory: no XR5.cfg nor deltaglider.cfg in config\\vessels\\ or config\\"), 1) << said;
    EXPECT_EQ(Count(said, "Parsed: mallo"), 0) << said;
    EXPECT_EQ(Count(said, "Forceupdate: forceabsolute set"), 1) << "only the first contact forces a send";
    // Said once per class: another peer of the same class adds no line.
    mark = Mark();
    flotilla::HandleTelemetry(Abs(Plus(kBob, {0, 0, 50}), "ABS", "XR5").c_str(), "trudy");
    EXPECT_EQ(oapiGetVesselByName("trudy"), nullptr);
    EXPECT_EQ(Count(LogSince(mark), "No copy"), 0) << LogSince(mark);
    Settle();

    // A later peer with a class we have is recorded and followed as usual.
    flotilla::HandleTelemetry(Abs(kBob, "ABS", "Shuttle").c_str(), "bob");
    ASSERT_NE(oapiGetVesselByName("bob"), nullptr);
    Settle();
    EXPECT_EQ(Records(), (std::vector<std::string>{"alice", "mallory", "trudy", "bob"}));
    mark = Mark();
    flotilla::HandleTelemetry(Abs(Plus(kBob, {0, 0, 10})).c_str(), "bob");
    ExpectRows(RowsSince(mark), {{kDarkRed, "bob position error: 0.01km"}, {kDarkBlue, "Parsed: bob > Earth"}});
    ExpectAt("bob", Plus(kBob, {0, 0, 10}));
}

TEST_F(NoFallbackClassTest, ClassFileAddedLaterMakesTheCopyAndARefusalIsNewsAgain) {
    flotilla::HandleTelemetry(Abs(kBob, "ABS", "XR5").c_str(), "mallory");
    Settle();
    dir_.Write("config/XR5.cfg", "ClassName = XR5\n");
    size_t mark = Mark();
    flotilla::HandleTelemetry(Abs(kBob, "ABS", "XR5").c_str(), "mallory");
    ASSERT_NE(oapiGetVesselByName("mallory"), nullptr);
    EXPECT_EQ(RowsSince(mark).back().text, "Parsed: mallo > Earth");
    // Landed, the copy is made anew from each absolute state; the host may refuse that too.
    sim::SetLanded(oapiGetVesselByName("mallory"), true);
    std::remove("config/XR5.cfg");
    mark = Mark();
    flotilla::HandleTelemetry(Abs(kBob, "ABS", "XR5").c_str(), "mallory");
    flotilla::HandleTelemetry(Abs(kBob, "ABS", "XR5").c_str(), "mallory");
    sim::Advance(0.05);
    EXPECT_EQ(oapiGetVesselByName("mallory"), nullptr);
    EXPECT_EQ(Count(LogSince(mark), "No copy of mallory: no XR5.cfg nor deltaglider.cfg in config\\vessels\\ or config\\"), 1) << LogSince(mark);
    // Its next states try again, and say nothing more.
    mark = Mark();
    flotilla::HandleTelemetry(Abs(kBob, "ABS", "XR5").c_str(), "mallory");
    EXPECT_EQ(Count(LogSince(mark), "No copy"), 0);
    EXPECT_EQ(Count(LogSince(mark), "Parsed"), 0);
}

// Damaged or oversized state messages change nothing at all.
TEST_F(ReceiverTest, DamagedStateMessagesAreRejectedWhole) {
    EstablishBob();
    const std::string good = Abs(Plus(kBob, {0, 0, 1000}));
    const std::string longName(80, 'n'), longClass(256, 'c');
    std::vector<std::string> bad = {
        good.substr(0, good.find(" deltaglider")),  // cut after the stamp
        "!Earth 1.0 2.0",
        "!Earth nan 0 0 0 0 0 0 0 0 0 0 0 1 deltaglider B :DeltaGlider [ABS]",
        "!Earth 1e999 0 0 0 0 0 0 0 0 0 0 0 1 deltaglider B :DeltaGlider [ABS]",
        "!Earth inf 0 0 0 0 0 0 0 0 0 0 0 1 deltaglider B :DeltaGlider [ABS]",
        "!Earth 1 2 x 0 0 0 0 0 0 0 0 0 1 deltaglider B :DeltaGlider [ABS]",
        "!Earth 1 2 3 0 0 0 0 0 0 0 0 0 1 deltaglider " + longName + " :DeltaGlider [ABS]",
        "!Earth 1 2 3 0 0 0 0 0 0 0 0 0 1 deltaglider B :" + longClass + " [ABS]",
        "!" + std::string(512, 'E') + " 1 2 3 0 0 0 0 0 0 0 0 0 1 deltaglider B :DeltaGlider [ABS]",
        "!Earth 1 2 3 0 0 0 0 0 0 0 0 0 1 deltaglider B :DeltaGlider [REL:" + std::string(256, 'r') + "]",
        "!Earth 1 2 3 0 0 0 0 0 0 0 0 0 1 deltaglider B DeltaGlider [REL:alice]",  // no colon before the class
        "!Earth 1 2 3 0 0 0 0 0 0 0 0 0 1 deltaglider B :DeltaGlider [REL:",
        "?" + std::string(256, 'a') + " 1 2 3 0 0 0 0 0 0 0 0 0 1 deltaglider B :DeltaGlider",
        "?alice 1 2 3 0 0 0 0 0 0 0 0 0 99999999999 deltaglider B :DeltaGlider",
        // Absurd places and speeds: such a copy could never be measured again.
        "!Earth 1e308 0 0 0 0 0 0 0 0 0 0 0 1 deltaglider B :DeltaGlider [ABS]",
        "!Earth 1234567890123456789012345678901 0 0 0 0 0 0 0 0 0 0 0 1 deltaglider B :DeltaGlider [ABS]",
        "!Earth 6771000 0 0 0 2000000 0 0 0 0 0 0 0 1 deltaglider B :DeltaGlider [ABS]",
        "?alice 20000000000000 0 0 0 0 0 0 0 0 0 0 0 1 deltaglider B :DeltaGlider",
        // A body word must name a celestial body: the host would take a vessel as one (our own, a scene
        // vessel, another user's copy), and a name it does not know as none.
        Abs(kBob, "ABS", "DeltaGlider", "AliceShip"),
        Abs(kBob, "ABS", "DeltaGlider", "aliceship"),
        Abs(kBob, "ABS", "DeltaGlider", "Scenery"),
        Abs(kBob, "ABS", "DeltaGlider", "bob"),
        Abs(kBob, "ABS", "DeltaGlider", "Nowhere"),
    };
    AddShip("Scenery", Plus(kHome, {0, 0, 90000}));
    for (const std::string& sender : {std::string("bob"), std::string("newcomer")}) {
        double error = flotilla::GetPositionError("bob");
        for (const std::string& text : bad) {
            size_t mark = Mark(), events = sim::Events().size();
            flotilla::HandleTelemetry(text.c_str(), sender.c_str());
            EXPECT_TRUE(RowsSince(mark).empty()) << text;
            EXPECT_TRUE(EventsSince(events).empty()) << text;
            EXPECT_FALSE(flotilla::forceUpdate) << text;
        }
        EXPECT_EQ(flotilla::GetPositionError("bob"), error);
        ExpectAt("bob", kBob);
    }
    EXPECT_FALSE(flotilla::IsRemoteVessel("newcomer"));
    EXPECT_EQ(oapiGetVesselByName("newcomer"), nullptr);
    // A text without a sender's name names no copy.
    size_t events = sim::Events().size();
    flotilla::HandleTelemetry(good.c_str(), "");
    EXPECT_TRUE(EventsSince(events).empty());
    EXPECT_TRUE(sim::Errors().empty()) << sim::Errors().front();
}

}  // namespace
}  // namespace teltest

namespace {

using namespace teltest;

// An installation of today: every class under config/Vessels/, none at the top.
class VesselFolderTest : public TelemetryTest {
protected:
    void SetUpFiles() override {
        dir_.Write("config/Vessels/DeltaGlider.cfg", "ClassName = DeltaGlider\n");
        dir_.Write("config/Vessels/ShuttleA.cfg", "ClassName = ShuttleA\n");
        dir_.Write("netMFD.ini", "alice 0 0 x 127.0.0.1:" + std::to_string(server_.port()) + "\n");
    }
};

TEST_F(VesselFolderTest, CopiesTakeTheirClassFromTheVesselFolder) {
    ASSERT_TRUE(sim::OpenDisplay(0, 256, 220));
    ASSERT_TRUE(server_.Accept());
    size_t events = sim::Events().size();
    flotilla::HandleTelemetry(Abs(Plus(kHome, {0, 5000, 0}), "ABS", "ShuttleA").c_str(), "bob");
    flotilla::HandleTelemetry(Abs(Plus(kHome, {0, 9000, 0}), "ABS", "XR2").c_str(), "carol");
    const auto& e = sim::Events();
    EXPECT_EQ(std::vector<std::string>(e.begin() + static_cast<long>(events), e.end()),
              (std::vector<std::string>{"create bob ShuttleA", "create carol deltaglider"}));
    EXPECT_TRUE(sim::Errors().empty()) << sim::Errors().front();
}

}  // namespace
