// tests/telemetry/membership_test.cpp — users coming into and going out of the telemetry channel: what we send
// when we join, greeting a silent newcomer, peers who leave, and our own PART or KICK.
#include "telemetry_fixture.h"

namespace teltest {
namespace {

using flotilla::kLightRed;
using flotilla::kWhite;

const VECTOR3 kBob = Plus(kHome, {0, 5000, 0});

class MembershipTest : public TelemetryTest {
protected:
    // A line from the server, handled at the next socket poll.
    void Hear(const std::string& line) {
        server_.Send(line + "\r\n");
        sim::Advance(0.25);
    }
    void Establish(const std::string& nick, VECTOR3 at = kBob) {
        flotilla::HandleTelemetry(Abs(at).c_str(), nick.c_str());
        ASSERT_TRUE(flotilla::IsRemoteVessel(nick.c_str()));
        Settle();
    }
    size_t Vessels() { return oapiGetVesselCount(); }
};

// Our join confirmed: our state goes out at once, which the others answer as a first contact; no key is needed,
// and no poll goes out (it would use up the others' allowance for our poll key).
TEST_F(MembershipTest, OurJoinSendsOurStateAtOnce) {
    OpenPage();
    sim::Advance(2.0);
    server_.ClearReceived();
    server_.Send(":alice!alice@127.0.0.1 JOIN :#Telemetry\r\n");
    for (int i = 0; i < 100 && !flotilla::telemetryJoined; ++i) sim::Advance(0.12);
    ASSERT_TRUE(flotilla::telemetryJoined);
    EXPECT_EQ(WireWith("PRIVMSG #telemetry :!Earth ", 1).size(), 1u);
    EXPECT_TRUE(WireWith("*POLL").empty());
    // The server's echo of the same join again adds nothing.
    server_.ClearReceived();
    Hear(":alice!alice@127.0.0.1 JOIN :#Telemetry");
    EXPECT_TRUE(WireWith("PRIVMSG").empty());
}

// A newcomer of this release speaks at once and needs no greeting; one that stays silent for 2 s gets our state.
TEST_F(MembershipTest, SilentNewcomerIsGreetedOnceAndASpeakingOneIsNot) {
    OpenAndJoin();
    Settle();
    server_.ClearReceived();
    Hear(":bob!bob@127.0.0.1 JOIN :#Telemetry");
    flotilla::HandleTelemetry(Abs(kBob).c_str(), "bob");  // bob's greeting; its first contact is answered
    Settle();
    server_.ClearReceived();
    size_t mark = Mark();
    server_.Received(100);  // what is still on its way
    server_.ClearReceived();
    Hear(":carol!carol@127.0.0.1 JOIN #Telemetry");
    sim::Advance(1.5);
    std::vector<std::string> early = WireWith("PRIVMSG #telemetry :");
    EXPECT_TRUE(early.empty()) << "carol may still speak: " << (early.empty() ? "" : early[0]);
    sim::Advance(1.0);
    EXPECT_EQ(WireWith("PRIVMSG #telemetry :!Earth ", 1).size(), 1u);
    std::vector<Row> rows = RowsSince(mark);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().text, "Sent: Earth < alice") << "a plain send, no forced update (no skip window)";
    EXPECT_EQ(rows.front().colour, kWhite);
    EXPECT_FALSE(flotilla::SkipWindowOpen());
    server_.ClearReceived();
    Settle();
    EXPECT_TRUE(WireWith("PRIVMSG #telemetry :").empty()) << "greeted once";
}

struct Leave {
    const char* name;
    std::string line;
    std::string shown;
};

class PeerLeaves : public MembershipTest, public ::testing::WithParamInterface<Leave> {};

// One line in light red; the record freed (no more pings, the name free for others); the copy stays.
TEST_P(PeerLeaves, OneLineRecordFreedCopyKept) {
    OpenAndJoin();
    Establish("bob");
    size_t vessels = Vessels(), mark = Mark();
    Hear(GetParam().line);
    std::vector<Row> rows = RowsSince(mark);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, GetParam().shown);
    EXPECT_EQ(rows[0].colour, kLightRed);
    EXPECT_FALSE(flotilla::IsRemoteVessel("bob"));
    EXPECT_TRUE(flotilla::HasLeft("bob"));
    EXPECT_EQ(Vessels(), vessels);
    EXPECT_NE(oapiGetVesselByName("bob"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PeerLeaves,
    ::testing::Values(Leave{"Quit", ":bob!b@h QUIT :Quit: bye", "bob left (Quit: Quit: bye)"},
                      Leave{"QuitWithoutReason", ":bob!b@h QUIT", "bob left (Quit)"},
                      Leave{"Part", ":bob!b@h PART #Telemetry :gone flying", "bob left (Part: gone flying)"},
                      Leave{"PartOfAList", ":bob!b@h PART #orbiter,#TELEMETRY", "bob left (Part)"},
                      Leave{"Kick", ":op!o@h KICK #telemetry bob :flooding", "bob left (Kicked by op: flooding)"},
                      Leave{"KickByAServer", ":irc.example KICK #Telemetry bob", "bob left (Kicked by irc.example)"},
                      Leave{"Nick", ":bob!b@h NICK :bobby", "bob left (now bobby)"}),
    [](const ::testing::TestParamInfo<Leave>& i) { return std::string(i.param.name); });

// Lines that look alike but do not take bob out of the channel, or are cut short: nothing changes.
TEST_F(MembershipTest, OtherChannelsUnknownUsersAndShortLinesChangeNothing) {
    OpenAndJoin();
    Establish("bob");
    size_t mark = Mark();
    for (const char* line : {":bob!b@h PART #orbiter :bye", ":bob!b@h PART", ":op!o@h KICK #telemetry",
                             ":op!o@h KICK #orbiter bob", ":dave!d@h QUIT :bye", ":bob!b@h NICK",
                             ":bob!b@h PRIVMSG #telemetry :QUIT", "QUIT :bob"})
        Hear(line);
    EXPECT_TRUE(RowsSince(mark).empty());
    EXPECT_TRUE(flotilla::IsRemoteVessel("bob"));
}

// bob comes back under his name: recorded again, his copy moved, not made a second time; his first state is
// taken even inside our skip window, like a first contact.
TEST_F(MembershipTest, UserWhoComesBackFindsTheirCopyMoved) {
    OpenAndJoin();
    Establish("bob");
    Hear(":bob!b@h QUIT :Quit: later");
    size_t vessels = Vessels(), events = sim::Events().size();
    flotilla::RaiseForceUpdate("test");
    VECTOR3 back = Plus(kBob, {0, 0, 3000});
    flotilla::HandleTelemetry(Abs(back).c_str(), "bob");
    EXPECT_TRUE(flotilla::IsRemoteVessel("bob"));
    EXPECT_EQ(Vessels(), vessels);
    EXPECT_EQ(EventsSince(events), std::vector<std::string>{"state bob"});
    EXPECT_NEAR(StateOf("bob").position.z, back.z, 1e-6);
}

// Twenty-four users come and go; the twenty-fifth is still recorded and gets a copy.
TEST_F(MembershipTest, TwentyFifthUserIsRecordedAfterOthersLeft) {
    OpenAndJoin();
    for (int i = 1; i <= 25; ++i) {
        std::string nick = "u" + std::to_string(i);
        flotilla::HandleTelemetry(Abs(Plus(kHome, {0, 1000.0 * i, 0})).c_str(), nick.c_str());
        ASSERT_TRUE(flotilla::IsRemoteVessel(nick.c_str())) << nick;
        if (i < 25) Hear(":" + nick + "!x@h QUIT :Quit: bye");
    }
    EXPECT_NE(oapiGetVesselByName("u25"), nullptr);
}

struct OurLeave {
    const char* name;
    std::string line;
    std::string shown;
};

class WeLeave : public MembershipTest, public ::testing::WithParamInterface<OurLeave> {};

// Parted or kicked: one line, no state sent while out, and the join timer joins again as at start.
TEST_P(WeLeave, LineNoTelemetryAndRejoin) {
    OpenAndJoin();
    Settle();
    size_t mark = Mark();
    server_.ClearReceived();
    Hear(GetParam().line);
    EXPECT_FALSE(flotilla::telemetryJoined);
    std::vector<Row> rows = RowsSince(mark);
    ASSERT_GE(rows.size(), 1u);
    EXPECT_TRUE(Logged(GetParam().shown));
    EXPECT_EQ(rows[0].colour, kLightRed);
    sim::Advance(2.0);
    EXPECT_EQ(WireWith("JOIN #Telemetry\n", 1).size(), 1u) << "the join timer asks again";
    flotilla::SendTelemetry();
    sim::Advance(61.0);
    EXPECT_TRUE(WireWith("PRIVMSG #telemetry :").empty()) << "nothing sent while out of the channel";
    server_.ClearReceived();
    Join();
    EXPECT_TRUE(flotilla::telemetryJoined);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WeLeave,
    ::testing::Values(OurLeave{"Kick", ":op!o@h KICK #Telemetry alice :behave", "Kicked by op (behave)"},
                      OurLeave{"Part", ":alice!a@h PART #Telemetry", "Left #TELEMETRY"},
                      OurLeave{"PartWithReason", ":alice!a@h PART #telemetry :server says", "Left #TELEMETRY (server says)"}),
    [](const ::testing::TestParamInfo<OurLeave>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace teltest
