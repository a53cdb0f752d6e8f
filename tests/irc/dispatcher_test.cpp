// tests/irc/dispatcher_test.cpp — received lines and what they cause: replies on the wire, console lines and
// colours, join flags, and the calls of the telemetry receiver.
#include <gtest/gtest.h>

#include "core/state.h"
#include "irc/irc.h"
#include "irc_fixture.h"
#include "sim/sim.h"

// The case table names only the fields that matter for each case.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace irctest {
namespace {

using flotilla::kLightRed;
using flotilla::kPaleKhaki;
using flotilla::kWhite;
using flotilla::kYellow;

// One console line a case expects: its text is compared as the pieces Pieces cuts it into, and its
// colour only while a page is open to show it.
struct Shown {
    std::string text;
    COLORREF colour;
};

// One received chunk and everything it should cause; a field left out means nothing of that kind
// happens: no reply, no console line, neither join flag set, no receiver call, and the page open.
struct LineCase {
    const char* name;
    std::string in;                   // bytes from the server
    std::string wire;                 // what the module sends in answer
    std::vector<Shown> shown;         // console lines, in order (empty: the console stays as it was)
    bool telemetryJoined = false;
    bool orbiterJoined = false;
    std::vector<std::pair<std::string, std::string>> telemetry;  // receiver calls (text, sender)
    bool pageClosed = false;          // the line arrives while no page is open
};

// gtest prints a parameter through this overload in failure messages, so a failing case is named
// rather than dumped as raw bytes that may hold control characters.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// A CTCP request is framed by 0x01 bytes; the reply cases expect the same framed text sent back in
// a NOTICE to its sender.
const std::string kCtcp = "\x01PING 1700000000\x01";

// Built in a function so ValuesIn gets the whole table when the suite is instantiated; designated
// initializers must name fields in declaration order, so a case lists them in the order LineCase
// declares them.
std::vector<LineCase> Cases() {
    const std::string from = ":peer!p@host ";
    const std::string from6 = ":peer6!p@0::1 ";
    // The fixture registers as pilot, so lines with this prefix are our own: only they set join
    // flags, and a CTCP PING carrying it gets no reply.
    const std::string us = ":pilot!~pilot@127.0.0.1 ";
    return {
        {.name = "ServerPingAnsweredWithPong", .in = "PING :abc\r\n", .wire = "PONG :abc\n",
         .shown = {{"PING :abc", kWhite}, {"PONG :abc\n", kWhite}}},
        {.name = "PongCarriesHighAndControlBytesUnchanged", .in = "PING :a\x80\x07z\r\n", .wire = "PONG :a\x80\x07z\n",
         .shown = {{"PING :a\x80\x07z", kWhite}, {"PONG :a\x80\x07z\n", kWhite}}},
        {.name = "PingWithoutColonIsNotAnswered", .in = "PING abc\r\n"},
        // IRC's limit is 512 bytes a line (Dispatcher.PongOfFiveHundredAndTwelveBytesIsSent has the longest).
        {.name = "PongOverTheLineLimitIsNotSent", .in = "PING :" + std::string(600, 'p') + "\r\n",
         .shown = {{"PING :" + std::string(600, 'p'), kWhite}}},
        {.name = "CtcpPingReplyOverTheLineLimitIsNotSent",
         .in = from + "PRIVMSG pilot :\x01PING " + std::string(600, '7') + "\x01\r\n"},
        {.name = "PingWithCarriageReturnInsideGetsNoReply", .in = "PING :abc\rQUIT :x\r\n",
         .shown = {{"PING :abc\rQUIT :x", kWhite}}},
        {.name = "CtcpPingAnsweredToItsSender", .in = from + "PRIVMSG pilot :" + kCtcp + "\r\n",
         .wire = "NOTICE peer :" + kCtcp + "\n", .shown = {{"NOTICE peer :" + kCtcp + "\n", kWhite}}},
        {.name = "CtcpPingFromOurOwnNickGetsNoReply", .in = us + "PRIVMSG pilot :" + kCtcp + "\r\n"},
        {.name = "CtcpPingWithCarriageReturnGetsNoReply", .in = from + "PRIVMSG pilot :\x01PING 1\rQUIT\x01\r\n"},
        {.name = "CtcpPingReplyIsConsumedQuietly", .in = from + "NOTICE pilot :" + kCtcp + "\r\n"},
        {.name = "TelemetryJoinWithColon", .in = us + "JOIN :#Telemetry\r\n",
         .shown = {{"Joined #TELEMETRY", kLightRed}}, .telemetryJoined = true},
        {.name = "TelemetryJoinWithoutColon", .in = us + "JOIN #Telemetry\r\n",
         .shown = {{"Joined #TELEMETRY", kLightRed}}, .telemetryJoined = true},
        {.name = "AnotherUsersJoinSetsNothing", .in = ":peer!~peer@127.0.0.1 JOIN :#Telemetry\r\n"},
        {.name = "PrivateMessageReadingLikeOurJoinSetsNothing", .in = from + "PRIVMSG pilot :JOIN :#Telemetry pilot\r\n",
         .shown = {{"MSG: peer: JOIN :#Telemetry pilot", kYellow}}},
        {.name = "ChatReadingLikeOurJoinSetsNothing", .in = from + "PRIVMSG #Telemetry :JOIN :#ORBITER pilot\r\n",
         .telemetry = {{"JOIN :#ORBITER pilot", "peer"}}},
        {.name = "ChatChannelJoin", .in = us + "JOIN :#orbiter\r\n", .shown = {{"Joined #ORBITER", kLightRed}},
         .orbiterJoined = true},
        {.name = "ChatShownAsSenderAndText", .in = from + "PRIVMSG #Orbiter :hello there\r\n",
         .shown = {{"peer: hello there", kPaleKhaki}}},
        {.name = "ChatNotShownWithoutPage", .in = from + "PRIVMSG #ORBITER :hello there\r\n", .pageClosed = true},
        {.name = "TelemetryReachesReceiver", .in = from + "PRIVMSG #Telemetry :ABS 1 2 3\r\n",
         .telemetry = {{"ABS 1 2 3", "peer"}}},
        {.name = "TelemetryReachesReceiverWithoutPage", .in = from + "PRIVMSG #TELEMETRY :ABS 1 2 3\r\n",
         .telemetry = {{"ABS 1 2 3", "peer"}}, .pageClosed = true},
        {.name = "PrivateMessage", .in = from + "PRIVMSG pilot :hi\r\n", .shown = {{"MSG: peer: hi", kYellow}}},
        // The target routes a message, never a "#" in its text.
        {.name = "PrivateMessageNamingChatChannelIsPrivate", .in = from + "PRIVMSG pilot :come to #Orbiter now\r\n",
         .shown = {{"MSG: peer: come to #Orbiter now", kYellow}}},
        {.name = "PrivateMessageNamingOtherChannelIsPrivate", .in = from + "PRIVMSG pilot :see #elsewhere\r\n",
         .shown = {{"MSG: peer: see #elsewhere", kYellow}}},
        {.name = "PrivateMessageHoldingTelemetryIsPrivate", .in = from + "PRIVMSG pilot :#telemetry !Earth 1 2 3\r\n",
         .shown = {{"MSG: peer: #telemetry !Earth 1 2 3", kYellow}}},
        {.name = "PrivateMessageToOurNickInOtherCase", .in = from + "PRIVMSG PILOT :hi\r\n",
         .shown = {{"MSG: peer: hi", kYellow}}},
        {.name = "NoticeToTelemetryChannelIsNoTelemetry", .in = from + "NOTICE #Telemetry :!Earth 1 2 3\r\n"},
        {.name = "NoticeHoldingPrivmsgAndChannelIsNoTelemetry",
         .in = from + "NOTICE pilot :PRIVMSG #telemetry :!Earth 1 2 3\r\n"},
        {.name = "MessageToAChannelNamedLikeTelemetryIsIgnored", .in = from + "PRIVMSG #telemetry2 :!Earth 1 2 3\r\n"},
        {.name = "MessageToSomeoneElseNamingTelemetryIsIgnored",
         .in = from + "PRIVMSG captain :#Telemetry !Earth 1 2 3\r\n"},
        {.name = "ServerErrorIsShown", .in = "ERROR :Closing connection: pilot[127.0.0.1] (Too many users)\r\n",
         .shown = {{"Server ERROR: Closing connection: pilot[127.0.0.1] (Too many users)", kWhite}}},
        {.name = "MessageToSomeoneElseIsIgnored", .in = from + "PRIVMSG captain :hi\r\n"},
        {.name = "MessageWithoutTextIsIgnored", .in = from + "PRIVMSG pilot\r\n"},
        // Users connected over IPv6 show their address in the prefix, colons and all.
        {.name = "TelemetryFromIpv6PrefixReachesReceiver", .in = from6 + "PRIVMSG #Telemetry :!Earth 1 2 3\r\n",
         .telemetry = {{"!Earth 1 2 3", "peer6"}}},
        {.name = "PrivateMessageFromIpv6Prefix", .in = from6 + "PRIVMSG pilot :hello over v6\r\n",
         .shown = {{"MSG: peer6: hello over v6", kYellow}}},
        {.name = "ChatFromIpv6Prefix", .in = ":peer6!~p@2001:db8::7 PRIVMSG #Orbiter :hi: all\r\n",
         .shown = {{"peer6: hi: all", kPaleKhaki}}},
        {.name = "CtcpPingFromIpv6PrefixAnsweredToItsSender", .in = from6 + "PRIVMSG pilot :" + kCtcp + "\r\n",
         .wire = "NOTICE peer6 :" + kCtcp + "\n", .shown = {{"NOTICE peer6 :" + kCtcp + "\n", kWhite}}},
        {.name = "OurJoinSeenFromIpv6", .in = ":pilot!~pilot@0::1 JOIN :#Telemetry\r\n",
         .shown = {{"Joined #TELEMETRY", kLightRed}}, .telemetryJoined = true},
        {.name = "LineWithoutPrefixIsIgnored", .in = "PRIVMSG #Orbiter :hello\r\n"},
        {.name = "WelcomeShowsNothing", .in = ":irc.test 001 pilot :Welcome to the network\r\n"},
        {.name = "OtherNumericsAreIgnored", .in = ":irc.test 451 * :Connection not registered\r\n"},
        {.name = "LineHoldingZeroByteIsDropped", .in = std::string("PING :a\0b\r\n", 11)},
    };
}

// Each case runs on a fresh fixture and connection, so flags and receiver calls from one case
// never reach the next.
class DispatcherCases : public IrcModuleTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DispatcherCases, LineInEffectsOut) {
    const LineCase& c = GetParam();
    ASSERT_TRUE(OpenAndAccept());
    // Closing the page before delivery shows that routing to the receiver goes on without a page
    // while chat is neither logged nor shown.
    if (c.pageClosed) sim::CloseDisplay(0);
    // Snapshot after OpenAndAccept so the opening and registration lines already logged are not
    // counted as effects of this case.
    std::vector<std::string> before = LoggedPieces();

    Deliver(c.in);

    // Wire is read once per check: it returns what reached the server since the previous read,
    // which is why the rejoin test calls it alone to discard earlier requests.
    EXPECT_EQ(Wire(), c.wire);
    std::vector<std::string> expected = before;
    for (const Shown& s : c.shown)
        for (const std::string& p : Pieces(s.text)) expected.push_back(p);
    // The whole log is compared, not searched, so an extra line, a missing one or a change of
    // order fails the case.
    EXPECT_EQ(LoggedPieces(), expected);
    if (!c.pageClosed) {
        // Shows looks at the page, so colours can only be checked while one is open.
        for (const Shown& s : c.shown) EXPECT_TRUE(Shows(s.text, s.colour)) << s.text;
    }
    EXPECT_EQ(flotilla::telemetryJoined, c.telemetryJoined);
    EXPECT_EQ(flotilla::orbiterJoined, c.orbiterJoined);
    EXPECT_EQ(TelemetryCalls(), c.telemetry);
    // No case drops the connection, not even the line holding a zero byte or the one with a
    // carriage return inside.
    EXPECT_TRUE(flotilla::connected);
}

// The name generator turns each case's name into the test name; gtest accepts only letters, digits
// and underscores there, which the table's names keep to.
INSTANTIATE_TEST_SUITE_P(Lines, DispatcherCases, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Sequences that a single received chunk cannot express: timing, several reads, keys and direct
// dispatch calls.
class Dispatcher : public IrcModuleTest {};

// The longest PONG IRC takes, 512 bytes with its line feed, still goes out.
TEST_F(Dispatcher, PongOfFiveHundredAndTwelveBytesIsSent) {
    ASSERT_TRUE(OpenAndAccept());
    // "PONG :" is 6 bytes, plus 505 and the line feed gives exactly 512, so it is sent; with 506
    // the reply would be 513 bytes and nothing goes out, yet the connection stays.
    Deliver("PING :" + std::string(505, 'p') + "\r\n");
    EXPECT_EQ(Wire(), "PONG :" + std::string(505, 'p') + "\n");
    Deliver("PING :" + std::string(506, 'p') + "\r\n");
    EXPECT_EQ(Wire(), "");
    EXPECT_TRUE(flotilla::connected);
}

TEST_F(Dispatcher, EveryLineOfOneReadIsHandledInOrder) {
    ASSERT_TRUE(OpenAndAccept());
    // Five lines in one read: the server NOTICE causes nothing on the wire, the two channel
    // messages reach the receiver whether the channel is written #Telemetry or #telemetry, and the
    // PONG and CTCP reply both follow.
    Deliver(":irc.test NOTICE * :*** Looking up your hostname\r\n"
            ":peer!p@h PRIVMSG #Telemetry :first\r\n"
            ":peer2!p@h PRIVMSG pilot :" + kCtcp + "\r\n"
            "PING :irc.test\r\n"
            ":peer3!p@h PRIVMSG #telemetry :second\r\n");
    // The PONG goes out at once; the CTCP reply waits for its turn at the end of the poll.
    EXPECT_EQ(Wire(), "PONG :irc.test\nNOTICE peer2 :" + kCtcp + "\n");
    // Receiver calls keep arrival order, each with the nickname from its own prefix.
    std::vector<std::pair<std::string, std::string>> calls = {{"first", "peer"}, {"second", "peer3"}};
    EXPECT_EQ(TelemetryCalls(), calls);
}

TEST_F(Dispatcher, JoinConfirmationStopsTheJoinRequests) {
    ASSERT_TRUE(OpenAndAccept());
    // Without a confirmation the join request is repeated every 1.5 s, so 4.6 s covers three
    // checks.
    Run(4.6);  // the join check fires after 1.5, 3.0 and 4.5 s
    EXPECT_EQ(Wire(), "JOIN #Telemetry\nJOIN #Telemetry\nJOIN #Telemetry\n");
    int greetings = Greetings();
    // The confirmation arrives from the server and is read by the next poll inside Run.
    server_.Send(":pilot!~pilot@127.0.0.1 JOIN #Telemetry\r\n");
    // Six more seconds would hold four further checks; an empty wire proves the requests stopped
    // once the flag was set.
    Run(6.0);
    EXPECT_TRUE(flotilla::telemetryJoined);
    EXPECT_EQ(Wire(), "");
    EXPECT_TRUE(Shows("Joined #TELEMETRY", kLightRed));
    // Greetings counts the state messages sent; one goes out on the first confirmation, and the
    // repeated echo below must not add another.
    EXPECT_EQ(Greetings(), greetings + 1) << "our state goes out on joining";
    // The server's echo of the same join again: no second greeting.
    server_.Send(":pilot!~pilot@127.0.0.1 JOIN #Telemetry\r\n");
    Run(0.5);
    EXPECT_EQ(Greetings(), greetings + 1);
}

TEST_F(Dispatcher, RejoinKeyLeavesAndJoinsAgain) {
    ASSERT_TRUE(OpenAndAccept());
    Deliver(":pilot!~pilot@127.0.0.1 JOIN :#Telemetry\r\n");
    ASSERT_TRUE(flotilla::telemetryJoined);
    // Drain the wire so the PART below is compared on its own.
    Wire();

    // Key 19 is the rejoin key here; it sends PART at once and clears the flag, so the next join
    // check sends JOIN again.
    EXPECT_TRUE(sim::Key(0, 19));  // R
    EXPECT_EQ(Wire(), "PART #Telemetry\n");
    EXPECT_FALSE(flotilla::telemetryJoined);
    // 1.6 s covers one join check after the PART.
    Run(1.6);
    EXPECT_EQ(Wire(), "JOIN #Telemetry\n");
    // PART and JOIN arrive in one read and are handled in order, so the flag ends set because the
    // JOIN comes last.
    server_.Send(":pilot!~pilot@127.0.0.1 PART #Telemetry\r\n:pilot!~pilot@127.0.0.1 JOIN :#Telemetry\r\n");
    Run(0.5);
    EXPECT_TRUE(flotilla::telemetryJoined);
}

TEST_F(Dispatcher, DispatchLinesIgnoresTextAfterTheLastLineFeed) {
    ASSERT_TRUE(OpenAndAccept());
    // Only lines ended by a line feed are handled; the trailing "PING :thr" is left unanswered.
    flotilla::DispatchLines("PING :one\r\nPING :two\r\nPING :thr");
    EXPECT_EQ(Wire(), "PONG :one\nPONG :two\n");
    // With no line feed at all nothing is dispatched and nothing is sent.
    flotilla::DispatchLines("no line feed at all");
    EXPECT_EQ(Wire(), "");
}

}  // namespace
}  // namespace irctest
