// tests/irc/pacing_test.cpp — the pace of the module's lines: CTCP replies and peer pings wait for tokens (a
// burst of five, then one a second), at most eight wait, and lines sent at once are never held back.
#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "irc/irc.h"
#include "irc_fixture.h"
#include "sim/sim.h"
#include "telemetry/telemetry.h"

namespace irctest {
namespace {

using flotilla::kWhite;

std::string Request(int i) {
    return ":asker" + std::to_string(i) + "!a@127.0.0.1 PRIVMSG pilot :\x01PING " + std::to_string(i) + "\x01\r\n";
}
std::string Reply(int i) {
    return "NOTICE asker" + std::to_string(i) + " :\x01PING " + std::to_string(i) + "\x01\n";
}
std::string Replies(int from, int to) {
    std::string all;
    for (int i = from; i < to; ++i) all += Reply(i);
    return all;
}
std::string Requests(int from, int to) {
    std::string all;
    for (int i = from; i < to; ++i) all += Request(i);
    return all;
}

class Pacing : public IrcModuleTest {
protected:
    // Connected, both channels confirmed (so no join requests go out), and the bucket full again.
    void Ready() {
        ASSERT_TRUE(OpenAndAccept());
        Deliver(":pilot!~pilot@127.0.0.1 JOIN :#Telemetry\r\n:pilot!~pilot@127.0.0.1 JOIN :#Orbiter\r\n");
        ASSERT_TRUE(flotilla::telemetryJoined && flotilla::orbiterJoined);
        Run(6.0);  // the regular send comes only at 60 s, the peer ping at 30 s finds nobody
        EXPECT_EQ(Wire(), "");
    }
    int LoggedCount(const std::string& piece) {
        int n = 0;
        for (const std::string& p : LoggedPieces()) n += p == piece;
        return n;
    }
};

TEST_F(Pacing, RepliesGoOutInABurstOfFiveThenOneASecondAndOnlyEightWait) {
    Ready();
    double start = sim::Now();
    Deliver(Requests(0, 20));
    EXPECT_EQ(Wire(), Replies(0, 5));
    // One more each second: none just before the second is up, one just after.
    for (int i = 5; i < 8; ++i) {
        double due = start + (i - 4);
        Run(due - 0.2 - sim::Now());
        EXPECT_EQ(Wire(), "") << i;
        Run(due + 0.2 - sim::Now());
        EXPECT_EQ(Wire(), Reply(i)) << i;
    }
    Run(10.0);
    EXPECT_EQ(Wire(), "") << "the twelve requests beyond the eight that could wait get no reply";
    // Each reply is shown when it goes out; the dropped ones never are.
    EXPECT_TRUE(Shows(Reply(7), kWhite));
    EXPECT_EQ(LoggedCount(Pieces(Reply(7))[0]), 1);
    EXPECT_EQ(LoggedCount(Pieces(Reply(8))[0]), 0);
    EXPECT_TRUE(flotilla::connected);
}

TEST_F(Pacing, LinesSentAtOnceAreNeverHeldBackAndDelayTheWaitingOnes) {
    Ready();
    Deliver(Requests(0, 6));
    EXPECT_EQ(Wire(), Replies(0, 5));
    // The bucket is empty, yet the PONG and the poll request go out at once.
    Deliver("PING :irc.test\r\n");
    EXPECT_EQ(Wire(), "PONG :irc.test\n");
    EXPECT_TRUE(sim::Key(0, 0x09));  // key 8: poll
    EXPECT_EQ(Wire(), "PRIVMSG #TELEMETRY :*POLL\n");
    // They took two tokens: the waiting reply goes out a second later than it would have, and not at once.
    Run(1.8);
    EXPECT_EQ(Wire(), "");
    Run(1.4);
    EXPECT_EQ(Wire(), Reply(5));
}

TEST_F(Pacing, PeerWalkOfNineteenIsPacedAndGoesBeforeWaitingReplies) {
    Ready();
    char name[16];
    for (int i = 0; i < 19; ++i) {
        snprintf(name, sizeof name, "peer%02d", i);
        flotilla::AddRemoteVessel(name, nullptr, VESSELSTATUS{});
    }
    auto pings = [](const std::string& wire) {
        int n = 0;
        for (size_t at = wire.find("PRIVMSG peer"); at != std::string::npos; at = wire.find("PRIVMSG peer", at + 1))
            ++n;
        return n;
    };
    flotilla::PingPeers();
    Deliver(Request(0));  // arrives while the walk is under way
    std::string wire = Wire();
    EXPECT_EQ(wire.find("NOTICE"), std::string::npos) << wire;
    EXPECT_EQ(wire.rfind("PRIVMSG peer00 :\x01PING ", 0), 0u) << wire;
    EXPECT_EQ(pings(wire), 5);
    Run(13.8);
    wire += Wire();
    EXPECT_EQ(wire.find("NOTICE"), std::string::npos) << "the reply waits behind the walk";
    Run(1.4);
    wire += Wire();
    // Every peer once, in record order, then the reply.
    size_t at = 0;
    for (int i = 0; i < 19; ++i) {
        snprintf(name, sizeof name, "peer%02d", i);
        size_t next = wire.find(std::string("PRIVMSG ") + name + " :\x01PING ", at);
        ASSERT_NE(next, std::string::npos) << name << "\n" << wire;
        at = next + 1;
    }
    EXPECT_NE(wire.find(Reply(0), at), std::string::npos) << wire;
}

TEST_F(Pacing, WaitingLinesAreDroppedWithTheConnection) {
    Ready();
    Deliver(Requests(0, 8));
    EXPECT_EQ(Wire(), Replies(0, 5));
    server_.CloseClient();
    Run(0.2);
    ASSERT_FALSE(flotilla::connected);

    testsupport::LoopbackServer back;
    flotilla::serverPort = back.port();
    Run(10.0);  // the reconnect check
    ASSERT_TRUE(back.Accept());
    ASSERT_TRUE(back.WaitFor("USER Orbiteer X X FlotillaMFD\n"));
    Run(5.0);
    EXPECT_EQ(back.Received(100).find("NOTICE"), std::string::npos) << back.Received(0);
    EXPECT_TRUE(flotilla::connected);
}

// A server that passes lines longer than IRC allows must not get us disconnected elsewhere: a reply that
// would be longer than 512 bytes is not sent.
TEST_F(Pacing, ReplyLongerThanAServerTakesIsNotSent) {
    Ready();
    const std::string from = ":asker!a@127.0.0.1 PRIVMSG pilot :\x01PING ";
    // "NOTICE asker :\x01PING " is 20 bytes, the closing byte and the line feed 2 more.
    Deliver(from + std::string(490, '7') + "\x01\r\n");
    EXPECT_EQ(Wire(), "NOTICE asker :\x01PING " + std::string(490, '7') + "\x01\n");
    Deliver(from + std::string(491, '8') + "\x01\r\n");
    EXPECT_EQ(Wire(), "");
    EXPECT_TRUE(flotilla::connected);
}

}  // namespace
}  // namespace irctest
