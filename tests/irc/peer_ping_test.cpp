// tests/irc/peer_ping_test.cpp — the CTCP PING sent to every remote user every 30 s.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

#include "core/state.h"
#include "irc/irc.h"
#include "irc_fixture.h"
#include "telemetry/telemetry.h"

namespace irctest {
namespace {

class PeerPing : public IrcModuleTest {
protected:
    void Remote(const char* name) { flotilla::AddRemoteVessel(name, nullptr, VESSELSTATUS{}); }
};

TEST_F(PeerPing, EveryRemoteUserButOurselvesIsPingedWithTheCalendarClock) {
    ASSERT_TRUE(OpenAndAccept());
    Remote("alpha");
    Remote("pilot");  // a record under our own nickname
    Remote("beta");
    Remote("alpha");  // a nickname keeps its one record, and is pinged once
    long before = static_cast<long>(std::time(nullptr));
    flotilla::PingPeers();
    flotilla::FlushLowPriority();  // two lines: within the burst the pace allows
    long after = static_cast<long>(std::time(nullptr));

    std::string wire = Wire();
    const char* names[] = {"alpha", "beta"};
    size_t at = 0;
    for (const char* name : names) {
        char head[64];
        snprintf(head, sizeof head, "PRIVMSG %s :\x01PING ", name);
        ASSERT_EQ(wire.compare(at, strlen(head), head), 0) << wire;
        at += strlen(head);
        size_t end = wire.find("\x01\n", at);
        ASSERT_NE(end, std::string::npos);
        long stamp = std::stol(wire.substr(at, end - at));
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
        at = end + 2;
    }
    EXPECT_EQ(at, wire.size()) << wire;
    EXPECT_EQ(RowTexts().back(), "Sending NICK and USER");  // nothing shown
}

TEST_F(PeerPing, TimerPingsEveryThirtySeconds) {
    ASSERT_TRUE(OpenAndAccept());
    server_.Send(":pilot!~pilot@127.0.0.1 JOIN :#Telemetry\r\n:pilot!~pilot@127.0.0.1 JOIN :#Orbiter\r\n");
    Run(29.9);
    EXPECT_EQ(Wire(), "");  // no remote users yet, and nothing else to send
    Remote("alpha");
    auto pings = [&] {
        std::string wire = Wire();  // may hold the regular state message too, at 60 s
        int n = 0;
        for (size_t at = wire.find("PRIVMSG alpha :\x01PING "); at != std::string::npos;
             at = wire.find("PRIVMSG alpha :\x01PING ", at + 1))
            ++n;
        return n;
    };
    Run(0.2);
    EXPECT_EQ(pings(), 1);
    Run(29.0);
    EXPECT_EQ(pings(), 0);
    Run(1.1);
    EXPECT_EQ(pings(), 1);
}

// The walk starts in the frame its timer fires, not at the next socket poll (up to 0.11 s later).
TEST_F(PeerPing, WalkLeavesInTheFrameItsTimerFires) {
    ASSERT_TRUE(OpenAndAccept());
    server_.Send(":pilot!~pilot@127.0.0.1 JOIN :#Telemetry\r\n:pilot!~pilot@127.0.0.1 JOIN :#Orbiter\r\n");
    Run(20.0);
    Remote("alpha");
    Wire();
    const double frame = 1.0 / 60.0;
    double fires = flotilla::pingStamp + 30.0 + 0.001;
    // A frame just before, which may poll the socket; then the frame in which the ping timer fires, in which
    // the poll is not due.
    sim::SetClock(fires - 0.05 - frame);
    sim::Frame();
    double polled = flotilla::pollStamp;
    sim::SetClock(fires - frame);
    sim::Frame();
    ASSERT_EQ(flotilla::pollStamp, polled);
    ASSERT_DOUBLE_EQ(flotilla::pingStamp, fires);
    EXPECT_NE(Wire().find("PRIVMSG alpha :\x01PING "), std::string::npos);
}

}  // namespace
}  // namespace irctest
