// tests/hardening/inspircd_test.cpp — the module against InspIRCd's flood limits (fakelag off, threshold 10: a
// burst of ten lines or a sustained rate above one a second disconnects): nineteen peers to ping and a CTCP
// flood, and chat that reaches the module because the server joins every user to #orbiter.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/state.h"
#include "hostile_fixture.h"
#include "sim/sim.h"
#include "support/inspircd.h"
#include "telemetry/telemetry.h"

namespace hardening {
namespace {

using Clock = std::chrono::steady_clock;
using testsupport::IrcClient;

constexpr int kWaitingLines = 8;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class OnInspircd : public HostileTest {
protected:
    bool StartServer() override {
        testsupport::InspircdServer::Options o;
        o.threshold = 10;
        o.commandRate = 1000;
        o.autojoin = "#orbiter";
        server_ = std::make_unique<testsupport::InspircdServer>(o);
        bool ok = server_->Start();
        EXPECT_TRUE(ok) << server_->error();
        return ok;
    }
    int ModulePort() override { return server_->port(); }
    std::unique_ptr<testsupport::InspircdServer> server_;
};

// The limit the module must keep is real: a plain client on the module's port that bursts twelve lines is
// disconnected.
TEST_F(OnInspircd, ServerDropsAClientThatBurstsTwelveLines) {
    IrcClient burster;
    ASSERT_TRUE(burster.Connect(server_->port(), "burster", 10000)) << server_->Log();
    for (int i = 0; i < 12; ++i) burster.Send("PRIVMSG burster :line " + std::to_string(i));
    EXPECT_TRUE(burster.WaitFor("Excess Flood", 5000)) << server_->Log();
}

TEST_F(OnInspircd, NineteenPeersAndACtcpFloodNeverGetTheModuleDropped) {
    ASSERT_TRUE(OpenAndJoin()) << server_->Log();
    std::vector<std::string> peerNicks;
    for (int i = 0; i < 19; ++i) {
        char nick[16];
        snprintf(nick, sizeof nick, "peer%02d", i);
        peerNicks.push_back(nick);
    }
    auto peers = Clients(server_->clientPort(), peerNicks);
    ASSERT_EQ(peers.size(), 19u);
    auto flooders = Clients(server_->clientPort(), {"flood0", "flood1", "flood2"}, "");
    ASSERT_EQ(flooders.size(), 3u);

    // First contact admits one new peer every few seconds (each raises a forced update, and state messages
    // wait for its skip window), so the scene starts as after a while of flying together: the nineteen
    // copies exist and are recorded. Then each peer's state message arrives through the server and moves
    // its copy.
    VESSELSTATUS home = sim::Status(oapiGetVesselByName("GL-01"));
    for (int i = 0; i < 19; ++i) {
        VESSELSTATUS s = home;
        s.position = VECTOR3{kHome.x, 200000.0 + 50000.0 * i, 0.0};
        char cls[256] = "DeltaGlider";
        flotilla::AddRemoteVessel(peerNicks[i].c_str(), cls, s);
    }
    sim::ClearRecords();
    for (int i = 0; i < 19; ++i)
        peers[i]->Send("PRIVMSG #Telemetry :" + AbsoluteText({kHome.x, 200000.0 + 50000.0 * i + 10.0, 0.0}));
    // The 30 s peer ping comes 5 s from now, to keep the test short.
    flotilla::pingStamp = oapiGetSysTime() - 25.0;

    constexpr int kRequests = 200;
    auto start = Clock::now();
    for (int f = 0; f < 3; ++f)
        for (int n = 0; n < kRequests; ++n)
            flooders[f]->Send("PRIVMSG pilot :\x01PING " + std::to_string(f * 1000 + n) + "\x01");

    std::vector<double> pingArrivals;
    std::vector<size_t> seen(19, 0);
    bool stayed = RunFrames(27.0, [&] {
        for (auto& f : flooders) f->Lines(0);
        for (int i = 0; i < 19; ++i) {
            const std::vector<std::string>& lines = peers[i]->Lines(0);
            for (; seen[i] < lines.size(); ++seen[i])
                if (lines[seen[i]].find(" PRIVMSG " + peerNicks[i] + " :\x01PING ") != std::string::npos)
                    pingArrivals.push_back(SecondsSince(start));
        }
    });
    double elapsed = SecondsSince(start);
    EXPECT_TRUE(stayed) << "the module lost its connection\n" << server_->Log();
    EXPECT_FALSE(Logged("Socket error. Disconnected."));
    for (const std::string& l : peers[0]->Lines(0))
        EXPECT_FALSE(l.rfind(":pilot!", 0) == 0 && l.find(" QUIT ") != std::string::npos) << l;
    EXPECT_EQ(server_->Log().find("Excess Flood"), std::string::npos);

    // Every peer was pinged once, the walk paced over many seconds.
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(CountContaining(peers[i]->Lines(0), " PRIVMSG " + peerNicks[i] + " :\x01PING "), 1) << peerNicks[i];
    ASSERT_EQ(pingArrivals.size(), 19u);
    double walk = pingArrivals.back() - pingArrivals.front();
    EXPECT_GE(walk, 19 - 5 - 1);
    // Every peer's state message reached its copy.
    for (const std::string& nick : peerNicks) {
        bool moved = false;
        for (const std::string& e : sim::Events()) moved = moved || e == "state " + nick;
        EXPECT_TRUE(moved) << nick;
    }

    int replies = 0;
    for (int f = 0; f < 3; ++f)
        replies += CountContaining(flooders[f]->Lines(200), "NOTICE flood" + std::to_string(f) + " :\x01PING ");
    std::printf("[ inspircd ] %d CTCP requests, %d replies in %.1f s; 19 pings over %.1f s; "
                "longest frame %.3f ms over %ld frames\n",
                3 * kRequests, replies, elapsed, walk, maxFrameMs_, frames_);
    RecordProperty("replies", replies);
    RecordProperty("longest_frame_us", static_cast<int>(maxFrameMs_ * 1000));
    EXPECT_LE(replies, 5 + static_cast<int>(elapsed) + 1 + kWaitingLines);
}

// The module never joins #orbiter itself; a server that joins every user there is how chat reaches it.
TEST_F(OnInspircd, ChatFromTheChannelTheServerJoinedUsToIsShown) {
    ASSERT_TRUE(OpenAndJoin()) << server_->Log();
    ASSERT_TRUE(RunUntil([] { return flotilla::orbiterJoined; }, 5));
    EXPECT_TRUE(ShowsRow("Joined #ORBITER", flotilla::kLightRed));

    IrcClient chatter;
    ASSERT_TRUE(chatter.Connect(server_->clientPort(), "chatter", 10000));
    ASSERT_TRUE(chatter.WaitFor(" 366 chatter #orbiter", 5000));
    chatter.Send("PRIVMSG #orbiter :hello pilots");
    EXPECT_TRUE(RunUntil([&] { return ShowsRow("chatter: hello pilots", flotilla::kPaleKhaki); }, 5));
    for (const SentLine& s : SentLines()) {
        std::string upper = s.text;
        for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(upper.find("#ORBITER"), std::string::npos) << s.text;
    }
}

}  // namespace
}  // namespace hardening
