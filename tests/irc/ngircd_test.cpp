// tests/irc/ngircd_test.cpp — the module in-process against a real IRC server (ngircd) on 127.0.0.1: joining,
// answering the server's PINGs, peers' messages and pings, server restarts and bursts from many senders.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "core/state.h"
#include "irc_fixture.h"
#include "sim/sim.h"
#include "support/irc_client.h"
#include "support/ngircd.h"

namespace irctest {
namespace {

using flotilla::kLightRed;
using flotilla::kYellow;

class OnNgircd : public testsupport::ModuleTest {
protected:
    // An idle client is PINGed after 5 s (the server's shortest setting) and must answer.
    virtual testsupport::NgircdServer::Options ServerOptions() {
        testsupport::NgircdServer::Options o;
        o.pingTimeout = 5;
        o.pongTimeout = 5;
        return o;
    }
    void SetUpFiles() override {
        server_ = std::make_unique<testsupport::NgircdServer>(ServerOptions());
        ASSERT_TRUE(server_->Start()) << server_->error();
        dir_.Write("netMFD.ini", "pilot 0 0 x 127.0.0.1:" + std::to_string(server_->port()) + "\n");
        TelemetryCalls().clear();
    }
    bool OpenAndJoin() {
        AddShip("GL-01");
        sim::OpenDisplay(0, 256, 220);
        return RunUntil([] { return flotilla::telemetryJoined; }, 10);
    }

    std::unique_ptr<testsupport::NgircdServer> server_;
};

TEST_F(OnNgircd, JoinsTheTelemetryChannelAndAnswersServerPings) {
    ASSERT_TRUE(OpenAndJoin()) << server_->Log();
    EXPECT_TRUE(ShowsRow("Joined #TELEMETRY", kLightRed));
    // Idle, the module is PINGed by the server; it answers and keeps its connection past the time-out.
    std::string ping = "PING :" + server_->name();
    ASSERT_TRUE(RunUntil([&] { return Logged(ping); }, 10)) << server_->Log();
    EXPECT_TRUE(Logged("PONG :" + server_->name() + " "));
    ASSERT_FALSE(RunUntil([] { return !flotilla::connected; }, 5)) << server_->Log();
    EXPECT_EQ(server_->Log().find("Ping timeout"), std::string::npos);
}

TEST_F(OnNgircd, PeersMessagesAndPingsAreAnswered) {
    ASSERT_TRUE(OpenAndJoin()) << server_->Log();
    testsupport::IrcClient peer;
    ASSERT_TRUE(peer.Connect(server_->port(), "peer"));
    ASSERT_TRUE(peer.Join("#Telemetry"));

    peer.Send("PRIVMSG pilot :hi");
    EXPECT_TRUE(RunUntil([&] { return ShowsRow("MSG: peer: hi", kYellow); }, 5));

    peer.Send("PRIVMSG pilot :\x01PING 1234567\x01");
    std::string reply;
    EXPECT_TRUE(RunUntil([&] { return peer.WaitFor("NOTICE peer :\x01PING 1234567\x01", 1, &reply); }, 5));
    EXPECT_EQ(reply.rfind(":pilot!", 0), 0u) << reply;

    peer.Send("PRIVMSG #Telemetry :hello receiver");
    EXPECT_TRUE(RunUntil([] { return !TelemetryCalls().empty(); }, 5));
    std::vector<std::pair<std::string, std::string>> calls = {{"hello receiver", "peer"}};
    EXPECT_EQ(TelemetryCalls(), calls);
}

TEST_F(OnNgircd, ConnectsAndJoinsAgainAfterTheServerRestarts) {
    ASSERT_TRUE(OpenAndJoin()) << server_->Log();
    server_->Stop();
    ASSERT_TRUE(RunUntil([] { return !flotilla::connected; }, 5));
    EXPECT_FALSE(flotilla::telemetryJoined);
    EXPECT_TRUE(Logged("Socket error. Disconnected."));
    ASSERT_TRUE(server_->Start()) << server_->error();
    // No user action: the reconnect check (every 10 s of host time) connects, the join step joins.
    EXPECT_TRUE(RunUntil([] { return flotilla::connected && flotilla::telemetryJoined; }, 20)) << server_->Log();
    EXPECT_EQ(Title(), "kestrel's IRC - connected - pilot");
}

// The server's default PING interval: senders that wait for their turn stay connected.
class BurstOnNgircd : public OnNgircd {
protected:
    testsupport::NgircdServer::Options ServerOptions() override { return {}; }
};

TEST_F(BurstOnNgircd, BurstsFromTwentySendersArriveComplete) {
    ASSERT_TRUE(OpenAndJoin()) << server_->Log();
    constexpr int kSenders = 20, kLines = 20;
    std::vector<std::unique_ptr<testsupport::IrcClient>> senders;
    // Registered and joined side by side: the server makes each new client wait a moment.
    for (int s = 0; s < kSenders; ++s) {
        senders.push_back(std::make_unique<testsupport::IrcClient>());
        std::string nick = "sender" + std::to_string(s);
        ASSERT_TRUE(senders.back()->Open(server_->port()));
        senders.back()->Send("NICK " + nick);
        senders.back()->Send("USER " + nick + " 0 * :burst sender");
        senders.back()->Send("JOIN #Telemetry");
    }
    for (int s = 0; s < kSenders; ++s) ASSERT_TRUE(senders[s]->WaitFor(" 366 sender", 20000)) << s;
    std::map<std::string, std::vector<std::string>> sent;
    for (int s = 0; s < kSenders; ++s)
        for (int i = 0; i < kLines; ++i) {
            char text[200];
            snprintf(text, sizeof text,
                     "ABS %d %d Earth 6771003.25 -1204.5 330.125 12.5 7660.75 -0.25 0.001 0.002 0.003 1.5707 "
                     "0.7853 3.1415 1700000000.123 DeltaGlider",
                     s, i);
            sent["sender" + std::to_string(s)].push_back(text);
            senders[s]->Send(std::string("PRIVMSG #Telemetry :") + text);
        }
    const size_t total = kSenders * kLines;
    // The server passes on a few lines a second per sender, and the clients must keep answering its PINGs.
    ASSERT_TRUE(RunUntil(
        [&] {
            for (auto& c : senders) c->Lines(0);
            return TelemetryCalls().size() >= total;
        },
        60))
        << TelemetryCalls().size() << " of " << total << "\n" << server_->Log();
    std::map<std::string, std::vector<std::string>> received;
    for (const auto& [text, sender] : TelemetryCalls()) received[sender].push_back(text);
    EXPECT_EQ(received, sent);
}

}  // namespace
}  // namespace irctest
