// tests/telemetry/poll_test.cpp — the poll key: the request goes out when its answers will be taken.
#include "mfd/flotilla_mfd.h"
#include "telemetry_fixture.h"

namespace teltest {
namespace {

using flotilla::kYellow;

class PollKeyTest : public TelemetryTest {
protected:
    void SetUp() override {
        TelemetryTest::SetUp();
        OpenAndJoin();
        Settle();
    }
    void Press() { ASSERT_TRUE(sim::Key(0, flotilla::kKeyPoll)); }
    // Poll requests the server has received since the last look.
    size_t PollsOnWire(size_t expected = 0) {
        std::vector<std::string> lines = WireWith("*POLL", expected);
        for (const std::string& l : lines) EXPECT_EQ(l, "PRIVMSG #TELEMETRY :*POLL\n");
        server_.ClearReceived();
        return lines.size();
    }
    size_t ShownRequests() {
        size_t n = 0;
        for (const Row& r : Rows())
            if (r.text == "REQUESTING GLOBAL UPDATE" && r.colour == kYellow) ++n;
        return n;
    }
    // The frame at exactly t on the virtual clock.
    void FrameAt(double t) {
        sim::SetClock(t - 1.0 / 60.0);
        sim::Frame();
    }
};

TEST_F(PollKeyTest, WithoutAForcedUpdateTheRequestGoesOutAtOnce) {
    Press();
    EXPECT_EQ(PollsOnWire(1), 1u);
    EXPECT_EQ(ShownRequests(), 1u);
}

// Answers that arrive while our own forced update is pending, or within 3 s after it was served, are skipped:
// the request waits for that window to close and goes out in the first frame after it.
TEST_F(PollKeyTest, WaitsForTheSkipWindowToCloseThenGoesOutOnce) {
    flotilla::HandleTelemetry("*POLL", "carol");
    ASSERT_TRUE(flotilla::forceUpdate);
    size_t shown = ShownRequests();
    Press();
    Press();  // a second press while one waits adds nothing
    while (flotilla::forceUpdate) sim::Frame();
    double served = flotilla::forceUpdateStamp;
    EXPECT_EQ(PollsOnWire(), 0u);
    FrameAt(served + 2.99);
    EXPECT_EQ(PollsOnWire(), 0u);
    EXPECT_EQ(ShownRequests(), shown);

    FrameAt(served + 3.0);
    EXPECT_EQ(PollsOnWire(1), 1u);
    EXPECT_EQ(ShownRequests(), shown + 1);
    sim::Advance(5.0);
    EXPECT_EQ(PollsOnWire(), 0u);
    EXPECT_EQ(ShownRequests(), shown + 1);
}

// Our own forced update raised again while the request waits (another user's first contact) keeps it waiting.
TEST_F(PollKeyTest, AForcedUpdateRaisedWhileWaitingKeepsItWaiting) {
    flotilla::HandleTelemetry("*POLL", "carol");
    Press();
    while (flotilla::forceUpdate) sim::Frame();
    FrameAt(flotilla::forceUpdateStamp + 2.0);
    flotilla::HandleTelemetry("*POLL", "dave");
    while (flotilla::forceUpdate) sim::Frame();
    double served = flotilla::forceUpdateStamp;
    FrameAt(served + 2.99);
    EXPECT_EQ(PollsOnWire(), 0u);
    FrameAt(served + 3.0);
    EXPECT_EQ(PollsOnWire(1), 1u);
}

}  // namespace
}  // namespace teltest
