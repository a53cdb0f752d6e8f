// tests/irc/messages_test.cpp — building outgoing lines and parsing received ones, as a pair.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "irc/line.h"
#include "irc/messages.h"

namespace irctest {
namespace {

using namespace flotilla;

// The ping's line feed is cut and a carriage return added, so the parser gets what a server would
// relay from us, with our own prefix in front.
TEST(Messages, PeerPingRoundTripsToTheReplyThePeerSendsBack) {
    char ping[kReplyStore];
    ASSERT_TRUE(FormatPeerPing(ping, sizeof ping, "peer", 1700000000L));
    EXPECT_STREQ(ping, "PRIVMSG peer :\x01PING 1700000000\x01\n");

    // The peer receives it with our prefix, and answers with the argument unchanged.
    std::string received = ":pilot!~pilot@127.0.0.1 " + std::string(ping, std::strlen(ping) - 1) + "\r";
    IrcLine line;
    // ReadLine drops trailing blanks, tabs and the carriage return, and keeps an upper-cased copy
    // in u beside l.
    ASSERT_TRUE(ReadLine(line, received.data(), static_cast<int>(received.size())));
    char sender[kNameStore];
    TakeSender(line.l, false, sender);
    EXPECT_STREQ(sender, "pilot");
    char reply[kReplyStore];
    // The argument includes its closing \x01, so the reply ends "\x01\n" without adding one.
    ASSERT_TRUE(FormatCtcpPingReply(reply, sizeof reply, sender, CtcpPingArgument(line.l)));
    EXPECT_STREQ(reply, "NOTICE pilot :\x01PING 1700000000\x01\n");
}

// A carriage return or line feed in any argument makes each builder refuse, so outside text cannot
// end the line early and start a second command.
TEST(Messages, RepliesCarryingALineBreakAreRefused) {
    char out[kReplyStore];
    EXPECT_FALSE(FormatPong(out, sizeof out, "PING :a\rQUIT"));
    EXPECT_FALSE(FormatCtcpPingReply(out, sizeof out, "peer", "1\nQUIT"));
    EXPECT_FALSE(FormatCtcpPingReply(out, sizeof out, "pe\rer", "1"));
    EXPECT_FALSE(FormatPeerPing(out, sizeof out, "pe\ner", 1));
    EXPECT_FALSE(FormatNick(out, sizeof out, "ni\r\nck"));
}

TEST(Messages, ReplyThatWouldBeCutIsRefusedRatherThanSentWithoutItsLineFeed) {
    char out[32];
    // "NOTICE peer :\x01PING " is 19 bytes, "12345\x01" six more and the line feed one: 26 plus
    // the terminator is 27 of 32.
    EXPECT_TRUE(FormatCtcpPingReply(out, sizeof out, "peer", "12345\x01"));  // 27 bytes: fits
    EXPECT_FALSE(FormatCtcpPingReply(out, sizeof out, "peer", std::string(20, '9').c_str()));
    // Twenty nines would make 40 bytes; the refusal also leaves the buffer as an empty string.
    EXPECT_STREQ(out, "");
}

// Every line the module builds is at most 512 bytes, its line feed included: each kind at exactly 512 and at
// 513 bytes, the stretch made up by the part that comes from outside.
TEST(Messages, EveryKindOfLineStopsAtIrcsFiveHundredAndTwelveBytes) {
    // For each builder, fixed is counted by hand, e.g. peer ping: "PRIVMSG " 8, " :" 2, "\x01PING
    // " 6, the stamp 10, "\x01\n" 2, which gives 28.
    struct Kind {
        const char* name;
        size_t fixed;  // the bytes of the line besides the stretch
        bool (*build)(char* out, int size, const std::string& stretch);
    } kinds[] = {
        {"PONG", 7,  // "PONG :" ... "\n"
         [](char* out, int size, const std::string& s) { return FormatPong(out, size, ("PING :" + s).c_str()); }},
        {"CTCP PING reply", 20,  // "NOTICE peer :\x01PING " ... "\n"
         [](char* out, int size, const std::string& s) { return FormatCtcpPingReply(out, size, "peer", s.c_str()); }},
        {"CTCP PING reply, long sender", 18,  // "NOTICE " " :" "\x01PING 1\x01\n"
         [](char* out, int size, const std::string& s) { return FormatCtcpPingReply(out, size, s.c_str(), "1\x01"); }},
        {"peer ping", 28,  // "PRIVMSG " " :\x01PING 1700000000\x01\n"
         [](char* out, int size, const std::string& s) { return FormatPeerPing(out, size, s.c_str(), 1700000000L); }},
        {"NICK", 6, [](char* out, int size, const std::string& s) { return FormatNick(out, size, s.c_str()); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        char out[kReplyStore];
        // A stretch of 512 - fixed gives exactly 512 bytes, so kReplyStore must hold 513 with the
        // terminator.
        ASSERT_TRUE(k.build(out, sizeof out, std::string(512 - k.fixed, 'a')));
        EXPECT_EQ(std::strlen(out), 512u);
        EXPECT_EQ(out[511], '\n');
        // One byte more is refused with the buffer emptied; 600 bytes checks a stretch well past
        // the limit too.
        EXPECT_FALSE(k.build(out, sizeof out, std::string(513 - k.fixed, 'a')));
        EXPECT_STREQ(out, "");
        EXPECT_FALSE(k.build(out, sizeof out, std::string(600, 'a')));
    }
}

// An empty l or u skips that check; a null text means the line has no trailing parameter.
TEST(LineParts, PrefixSenderChannelAndText) {
    struct Case {
        std::string in;
        std::string l, u, sender, senderToBang, channel;
        const char* text;
    };
    // Without a prefix, TakeSender still drops the first byte ("PING" gives "ING"); with true it
    // stops at a blank as well as at '!'; senders are cut to 31 characters; channels are
    // lower-cased and empty unless the third word starts with '#'.
    const Case cases[] = {
        {":Peer!~p@h PRIVMSG #Orbiter :Hello: world \t\r", ":Peer!~p@h PRIVMSG #Orbiter :Hello: world",
         ":PEER!~P@H PRIVMSG #ORBITER :HELLO: WORLD \t\r", "Peer", "Peer", "#orbiter", "Hello: world"},
        {":server.test 001 pilot :Welcome", ":server.test 001 pilot :Welcome", ":SERVER.TEST 001 PILOT :WELCOME",
         "server.test", "server.test 001 pilot :Welcome", "", "Welcome"},
        {"PING", "PING", "PING", "ING", "ING", "", nullptr},
        {":a_sender_name_that_is_far_too_long_for_the_store!x PRIVMSG b :c", "", "",
         "a_sender_name_that_is_far_too_l", "a_sender_name_that_is_far_too_l", "", "c"},
        // A user connected over IPv6: colons in the host part of the prefix do not cut the text.
        {":peer6!p@0::1 PRIVMSG #Telemetry :!Earth 1 2 3", "", "", "peer6", "peer6", "#telemetry", "!Earth 1 2 3"},
        {":peer6!~p@2001:db8::7 PRIVMSG pilot :hello: over v6", "", "", "peer6", "peer6", "", "hello: over v6"},
        // The text is the trailing parameter: a colon inside a middle parameter is not its start.
        {":peer!p@h PRIVMSG #a:b :text", "", "", "peer", "peer", "#a:b", "text"},
        {":peer!p@0::1 PRIVMSG pilot", "", "", "peer", "peer", "", nullptr},
        {":peer!p@0::1", "", "", "peer", "peer", "", nullptr},
        {"PRIVMSG #x :no prefix", "", "", "RIVMSG", "RIVMSG #x :no prefix", "#x", "no prefix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        IrcLine line;
        ASSERT_TRUE(ReadLine(line, c.in.data(), static_cast<int>(c.in.size())));
        if (!c.l.empty()) {
            EXPECT_EQ(std::string(line.l), c.l);
        }
        if (!c.u.empty()) {
            EXPECT_EQ(std::string(line.u), c.u);
        }
        char sender[kNameStore], channel[kNameStore];
        TakeSender(line.l, true, sender);
        EXPECT_EQ(std::string(sender), c.sender);
        TakeSender(line.l, false, sender);
        EXPECT_EQ(std::string(sender), c.senderToBang);
        TakeChannel(line.l, channel);
        EXPECT_EQ(std::string(channel), c.channel);
        const char* text = TakeText(line.l);
        if (c.text) {
            EXPECT_STREQ(text, c.text);
        } else {
            EXPECT_EQ(text, nullptr);
        }
    }
}

TEST(LineParts, RefusedInput) {
    IrcLine line;
    // A zero byte inside the line is refused, even before its end.
    std::string zero("PING :a\0b", 9);
    EXPECT_FALSE(ReadLine(line, zero.data(), static_cast<int>(zero.size())));
    // 4095 bytes are the longest line accepted; 4096 are refused.
    std::string longest(4095, 'x'), tooLong(4096, 'x');
    EXPECT_TRUE(ReadLine(line, longest.data(), static_cast<int>(longest.size())));
    EXPECT_FALSE(ReadLine(line, tooLong.data(), static_cast<int>(tooLong.size())));
}

// The code must be the whole second word: "4330" fails, a code in the text fails, and a line
// without a prefix has the code as its first word, so it fails too.
TEST(LineParts, NumericCodeIsTheSecondWordExactly) {
    EXPECT_TRUE(IsNumeric(":irc.test 433 * pilot :in use", "433"));
    EXPECT_TRUE(IsNumeric(":irc.test 432", "432"));
    EXPECT_FALSE(IsNumeric(":irc.test 4330 * pilot", "433"));
    EXPECT_FALSE(IsNumeric(":peer!p@h PRIVMSG pilot :433 is in use", "433"));
    EXPECT_FALSE(IsNumeric("433 pilot", "433"));
}

}  // namespace
}  // namespace irctest
