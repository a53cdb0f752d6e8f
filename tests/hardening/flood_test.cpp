// tests/hardening/flood_test.cpp — hostile peers through a real ngircd: a CTCP PING flood from three clients and
// a poll flood. The module stays connected, keeps exchanging telemetry, answers at a pace and never stalls.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "core/state.h"
#include "hostile_fixture.h"
#include "sim/sim.h"
#include "support/ngircd.h"

namespace hardening {
namespace {

using Clock = std::chrono::steady_clock;
using testsupport::IrcClient;

constexpr int kWaitingLines = 8;  // replies that may wait; the rest are dropped

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class FloodOnNgircd : public HostileTest {
protected:
    bool StartServer() override {
        testsupport::NgircdServer::Options o;
        o.pingTimeout = 5;  // a client silent for 5 s is PINGed and must answer within 5 s
        o.pongTimeout = 5;
        server_ = std::make_unique<testsupport::NgircdServer>(o);
        bool ok = server_->Start();
        EXPECT_TRUE(ok) << server_->error();
        return ok;
    }
    int ModulePort() override { return server_->port(); }

    // Neither the server nor a channel member saw the module leave.
    void ExpectNeverDropped(IrcClient& member) {
        EXPECT_TRUE(flotilla::connected);
        EXPECT_FALSE(Logged("Socket error. Disconnected."));
        for (const std::string& l : member.Lines(0))
            EXPECT_FALSE(l.rfind(":pilot!", 0) == 0 && l.find(" QUIT ") != std::string::npos) << l;
    }

    std::unique_ptr<testsupport::NgircdServer> server_;
};

TEST_F(FloodOnNgircd, CtcpPingFloodIsAnsweredAtAPaceWhileTelemetryKeepsFlowing) {
    ASSERT_TRUE(OpenAndJoin()) << server_->Log();
    auto clients = Clients(server_->port(), {"peer", "flood0", "flood1", "flood2"});
    ASSERT_EQ(clients.size(), 4u);
    IrcClient* peer = clients[0].get();
    double y = 200000.0;  // 200 km from GL-01: absolute sends only
    peer->Send("PRIVMSG #Telemetry :" + AbsoluteText({kHome.x, y, 0.0}));
    ASSERT_TRUE(RunUntil([] { return oapiGetVesselByName("peer") != nullptr; }, 5)) << "no copy of the peer";
    ASSERT_TRUE(RunFrames(4.0, [&] { peer->Lines(0); }));  // the forced update of first contact is over

    IrcClient* flooders[] = {clients[1].get(), clients[2].get(), clients[3].get()};
    constexpr int kRequests = 150;
    auto start = Clock::now();
    for (int f = 0; f < 3; ++f)
        for (int n = 0; n < kRequests; ++n)
            flooders[f]->Send("PRIVMSG pilot :\x01PING " + std::to_string(f * 1000 + n) + "\x01");

    // 20 s of flood. The peer keeps flying (a state every second, moving away) and polls every 5.5 s, of which
    // one poll in two is honoured: one sender's polls count once in 10 s.
    double lastState = 0.0, lastPoll = 0.0;
    std::vector<double> ownStateArrivals;
    size_t seen = peer->Lines(0).size();
    bool stayed = RunFrames(20.0, [&] {
        double t = SecondsSince(start);
        if (t - lastState >= 1.0) {
            y += 1000.0;
            peer->Send("PRIVMSG #Telemetry :" + AbsoluteText({kHome.x, y, 0.0}));
            lastState = t;
        }
        if (t - lastPoll >= 5.5) {
            peer->Send("PRIVMSG #Telemetry :*POLL");
            lastPoll = t;
        }
        for (IrcClient* f : flooders) f->Lines(0);
        const std::vector<std::string>& lines = peer->Lines(0);
        for (; seen < lines.size(); ++seen)
            if (IsOwnState(lines[seen])) ownStateArrivals.push_back(t);
    });
    double elapsed = SecondsSince(start);
    EXPECT_TRUE(stayed) << "the module lost its connection\n" << server_->Log();
    ExpectNeverDropped(*peer);

    int replies = 0;
    for (int f = 0; f < 3; ++f)
        replies += CountContaining(flooders[f]->Lines(200), "NOTICE flood" + std::to_string(f) + " :\x01PING ");
    std::printf("[ flood    ] %d CTCP requests sent, %d replies seen in %.1f s; longest frame %.3f ms over %ld frames\n",
                3 * kRequests, replies, elapsed, maxFrameMs_, frames_);
    RecordProperty("replies", replies);
    RecordProperty("longest_frame_us", static_cast<int>(maxFrameMs_ * 1000));
    EXPECT_LE(replies, 5 + static_cast<int>(elapsed) + 1 + kWaitingLines);
    EXPECT_GE(replies, 5) << "requests are still answered";

    // Our state reached the peer after each of its honoured polls, to the end of the flood.
    EXPECT_GE(ownStateArrivals.size(), 2u);
    ASSERT_FALSE(ownStateArrivals.empty());
    EXPECT_GT(ownStateArrivals.back(), elapsed - 8.0);
    // And the peer's states still reached us: its copy has moved on from where the flood found it.
    VESSELSTATUS copy = sim::Status(oapiGetVesselByName("peer"));
    EXPECT_GT(copy.position.y, 205000.0);
}

TEST_F(FloodOnNgircd, PollFloodGetsStatesNoCloserThanOneAndAHalfSecondsApart) {
    ASSERT_TRUE(OpenAndJoin()) << server_->Log();
    auto pollers = Clients(server_->port(), {"poller0", "poller1", "poller2"});
    ASSERT_EQ(pollers.size(), 3u);
    size_t from = SentLines().size();
    // Each poller asks ten times a second; the server passes on what it lets through.
    auto start = Clock::now();
    double lastPoll = -1.0;
    bool stayed = RunFrames(12.0, [&] {
        double t = SecondsSince(start);
        if (t - lastPoll >= 0.1) {
            for (auto& p : pollers) p->Send("PRIVMSG #Telemetry :*POLL");
            lastPoll = t;
        }
        for (auto& p : pollers) p->Lines(0);
    });
    EXPECT_TRUE(stayed) << server_->Log();
    ExpectNeverDropped(*pollers[0]);

    std::vector<double> states;
    for (size_t i = from; i < SentLines().size(); ++i)
        if (SentLines()[i].text.rfind("PRIVMSG #telemetry :!", 0) == 0) states.push_back(SentLines()[i].at);
    std::printf("[ polls    ] %zu absolute states sent in 12 s; longest frame %.3f ms\n", states.size(), maxFrameMs_);
    // Each poller is honoured once in 10 s: at the start and again after 10 s.
    EXPECT_GE(states.size(), 2u) << "polls are served";
    for (size_t i = 1; i < states.size(); ++i) EXPECT_GE(states[i] - states[i - 1], 1.5) << i;
    // The pollers see them (the last one may still be on its way).
    int seen = 0;
    for (const std::string& l : pollers[0]->Lines(200)) seen += IsOwnState(l);
    EXPECT_GE(seen, static_cast<int>(states.size()) - 1);
}

// One peer polls every second; another flies on and sends its state every 2 s. Each of that peer's 10 s has
// states applied to its copy: the poller's forced updates no longer keep every state message out.
TEST_F(FloodOnNgircd, PollFloodFromOnePeerLeavesAnotherPeerHeard) {
    ASSERT_TRUE(OpenAndJoin()) << server_->Log();
    auto clients = Clients(server_->port(), {"peer", "poller"});
    ASSERT_EQ(clients.size(), 2u);
    IrcClient* peer = clients[0].get();
    IrcClient* poller = clients[1].get();
    double y = 200000.0;
    peer->Send("PRIVMSG #Telemetry :" + AbsoluteText({kHome.x, y, 0.0}));
    ASSERT_TRUE(RunUntil([] { return oapiGetVesselByName("peer") != nullptr; }, 5)) << "no copy of the peer";
    ASSERT_TRUE(RunFrames(4.0, [&] { peer->Lines(0); }));  // the forced update of first contact is over

    auto start = Clock::now();
    double lastState = -2.0, lastPoll = -1.0;
    size_t logSeen = LogLines().size();
    std::vector<double> applied;
    int skipped = 0;
    bool stayed = RunFrames(30.0, [&] {
        double t = SecondsSince(start);
        if (t - lastPoll >= 1.0) {
            poller->Send("PRIVMSG #Telemetry :*POLL");
            lastPoll = t;
        }
        if (t - lastState >= 2.0) {
            y += 1000.0;
            peer->Send("PRIVMSG #Telemetry :" + AbsoluteText({kHome.x, y, 0.0}));
            lastState = t;
        }
        peer->Lines(0);
        poller->Lines(0);
        std::vector<std::string> log = LogLines();
        for (; logSeen < log.size(); ++logSeen) {
            if (log[logSeen] == "\"Parsed: peer > Earth\"") applied.push_back(t);
            if (log[logSeen] == "\"Skipping telem from peer\"") ++skipped;
        }
    });
    EXPECT_TRUE(stayed) << server_->Log();
    std::printf("[ polls    ] one poller every 1 s: %zu of the peer's states applied, %d skipped in 30 s\n",
                applied.size(), skipped);
    for (double window = 0.0; window < 30.0; window += 10.0) {
        int in = 0;
        for (double t : applied) in += t >= window && t < window + 10.0;
        EXPECT_GE(in, 1) << "nothing of the peer's applied between " << window << " and " << window + 10.0 << " s";
    }
    EXPECT_GT(sim::Status(oapiGetVesselByName("peer")).position.y, 210000.0) << "the copy followed";
}

}  // namespace
}  // namespace hardening
