// tests/telemetry/session_test.cpp — one loaded module through several host sessions: a clock that starts
// again from 0, every vessel gone, and the exchange going on at once in the new session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entry.h"
#include "telemetry_fixture.h"

namespace {

using namespace teltest;

// announced: the host calls the session callbacks; otherwise only the clock going back tells.
class SessionTest : public TelemetryTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        TelemetryTest::SetUp();
        if (!GetParam()) {
            sim::Callbacks only;
            only.preStep = &opcPreStep;
            sim::SetCallbacks(only);
        }
        sim::StartSession();
        sim::SetClock(100.0);  // joining lets the regular send through at once, as the fixture expects
    }
    // The host ends the session (pages closed, every vessel destroyed) and starts another, its clock from 0,
    // with the user's vessel of the new scenario, on which a page opens again.
    void NextSession(const std::string& ship) {
        sim::EndSession();
        own_ = AddShip(ship, kHome);
        sim::StartSession();
        ASSERT_TRUE(sim::OpenDisplay(0, 256, 220));
    }
    // Frames until the server has received text, at most seconds of host time.
    bool FramesUntil(const std::string& text, double seconds) {
        for (double t = 0; t < seconds; t += 0.1) {
            sim::Advance(0.1);
            if (server_.Received(2).find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::string BobState(VECTOR3 at) { return ":bob!b@h PRIVMSG #telemetry :" + Abs(at) + "\r\n"; }
};

TEST_P(SessionTest, EachSessionStartsCleanAndExchangesAtOnce) {
    OpenAndJoin();
    const VECTOR3 kBob = Plus(kHome, {0, 30000, 0});
    for (int session = 1; session <= 3; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        if (session > 1) {
            // Long sessions before: every stamp of the old clock lies far in the new one's future.
            NextSession("Ship" + std::to_string(session));
            server_.ClearReceived();
            // Our state and a poll go out within a second, and the server's PING is answered.
            server_.Send("PING :s" + std::to_string(session) + "\r\n");
            ASSERT_TRUE(FramesUntil("PONG :s" + std::to_string(session), 1.0));
            EXPECT_FALSE(flotilla::IsRemoteVessel("bob")) << "the earlier session's users are forgotten";
            ASSERT_TRUE(FramesUntil("*POLL", 1.0)) << server_.Received(2);
            std::string sent = server_.Received(2);
            EXPECT_NE(sent.find("PRIVMSG #telemetry :!Earth"), std::string::npos) << sent;
            EXPECT_NE(sent.find("Ship" + std::to_string(session)), std::string::npos) << sent;
            Settle();
        }
        // The other user's state makes a copy in this session.
        server_.Send(BobState(kBob));
        for (int i = 0; i < 20 && !oapiGetVesselByName("bob"); ++i) sim::Advance(0.12);
        ASSERT_NE(oapiGetVesselByName("bob"), nullptr);
        ASSERT_NE(flotilla::TrackedVessel(), nullptr);
        EXPECT_STREQ(flotilla::TrackedVessel()->GetName(), session == 1 ? "AliceShip" : ("Ship" + std::to_string(session)).c_str());
        // The regular send and the poll timer work on the new clock as on the first.
        server_.ClearReceived();
        ASSERT_TRUE(FramesUntil("PRIVMSG #telemetry :!Earth", 62.0));
        sim::Advance(400.0);
    }
    for (const std::string& e : sim::Errors()) EXPECT_EQ(e.find("deleted"), std::string::npos) << e;
}

INSTANTIATE_TEST_SUITE_P(AnnouncedOrNot, SessionTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Announced" : "ClockOnly"; });

}  // namespace

namespace {

using namespace teltest;

// The page on two displays, either closed first: the other keeps the console and the connection's retries.
class TwoDisplaysTest : public TelemetryTest, public ::testing::WithParamInterface<int> {};

TEST_P(TwoDisplaysTest, TheOtherPageKeepsLinesAndReconnects) {
    int closed = GetParam(), kept = 1 - GetParam();
    OpenAndJoin();
    ASSERT_TRUE(sim::OpenDisplay(1, 256, 220));
    sim::CloseDisplay(closed);
    // The server goes away and comes back on the same port.
    server_.CloseClient();
    sim::Advance(1.0);
    ASSERT_FALSE(flotilla::connected);
    EXPECT_EQ(Rows(kept).back().text, "Socket error. Disconnected.");
    sim::Advance(10.0);
    ASSERT_TRUE(server_.Accept()) << "the reconnect check connects through the page still open";
    server_.Send(":alice!alice@127.0.0.1 JOIN :#Telemetry\r\n");
    for (int i = 0; i < 50 && !flotilla::telemetryJoined; ++i) sim::Advance(0.12);
    EXPECT_TRUE(flotilla::telemetryJoined);
    bool shown = false;
    for (const Row& r : Rows(kept)) shown = shown || r.text == "Connected.";
    EXPECT_TRUE(shown);
}

INSTANTIATE_TEST_SUITE_P(EitherFirst, TwoDisplaysTest, ::testing::Values(0, 1));

}  // namespace
