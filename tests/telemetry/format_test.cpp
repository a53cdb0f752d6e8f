// tests/telemetry/format_test.cpp — the four kinds of telemetry text, written and read back.
#include <gtest/gtest.h>

#include <string>

#include "telemetry/format.h"
#include "telemetry/sender.h"

namespace {

using flotilla::StateMessage;
using flotilla::StateVectors;

// Twelve numbers with blanks on both sides. The tests read 1.5 and -2.25 back as position x and y
// and 12 as orientation z, so the numbers fill the four vectors in order.
const char* kNumbers = " 1.5 -2.25 3 4 5 6 7 8 9 10 11 12 ";

// One table row: text is the input; the other fields are the expected results. first is the word
// right after '!' or '?', and relative is true only for '?'.
struct Template {
    const char* name;
    std::string text;
    bool relative;
    bool tagged;
    const char* first;
    const char* className;
    const char* tagName;
    const char* vesselName;
};

class ParseTemplates : public ::testing::TestWithParam<Template> {};

// Every row shares kNumbers and the stamp 777, so only the names and flags differ between rows.
TEST_P(ParseTemplates, ReadsTheFieldsTheTemplateNames) {
    const Template& c = GetParam();
    StateMessage m;
    ASSERT_TRUE(flotilla::ParseStateMessage(c.text.c_str(), m)) << c.text;
    EXPECT_EQ(m.relative, c.relative);
    EXPECT_EQ(m.hasReferenceTag, c.tagged);
    EXPECT_STREQ(m.first, c.first);
    EXPECT_STREQ(m.className, c.className);
    EXPECT_STREQ(m.tagName, c.tagName);
    EXPECT_STREQ(m.vesselName, c.vesselName);
    EXPECT_EQ(m.vectors.position.x, 1.5);
    EXPECT_EQ(m.vectors.position.y, -2.25);
    EXPECT_EQ(m.vectors.orientation.z, 12.0);
    EXPECT_EQ(m.stamp, 777);
}

// "[ABS]" is not read as a tag, and an unclosed "[REL:" still is. The blank after the colon is
// skipped. Without a colon, the token after the stamp becomes the class and the vessel name stays
// empty. A '?' text keeps its backslashes, and a stamp written 0x309 reads as 777 (3·256+9).
INSTANTIATE_TEST_SUITE_P(
    Table, ParseTemplates,
    ::testing::Values(
        Template{"AbsoluteTagIsNotRead", std::string("!Earth") + kNumbers + "777 deltaglider Ship :DeltaGlider [ABS]",
                 false, false, "Earth", "DeltaGlider", "", "Ship"},
        Template{"ReferenceTag", std::string("!Earth") + kNumbers + "777 deltaglider Ship :DeltaGlider [REL:Alpha]",
                 false, true, "Earth", "DeltaGlider", "Alpha", "Ship"},
        Template{"EmptyReferenceTag", std::string("!Earth") + kNumbers + "777 deltaglider Ship :DG [REL:]", false,
                 true, "Earth", "DG", "", "Ship"},
        Template{"TagWithoutBracket", std::string("!Earth") + kNumbers + "777 deltaglider Ship :DG [REL:Alpha", false,
                 true, "Earth", "DG", "Alpha", "Ship"},
        Template{"NoColonTakesTheTokenAfterTheStamp", std::string("!Earth") + kNumbers + "777 Tug", false, false,
                 "Earth", "Tug", "", ""},
        Template{"BlankAfterTheColon", std::string("!Earth") + kNumbers + "777 deltaglider Ship : Tug [ABS]", false,
                 false, "Earth", "Tug", "", "Ship"},
        Template{"RunsOfWhiteSpace", std::string("!  Earth\t1.5 -2.25 3 4 5 6 7 8 9 10 11 12   777  x  Ship :Tug"),
                 false, false, "Earth", "Tug", "", "Ship"},
        Template{"Relative", std::string("?alice") + kNumbers + "777 deltaglider Ship :Ships\\Probe", true, false,
                 "alice", "Ships\\Probe", "", "Ship"},
        Template{"SubdirectoryClass", std::string("!Moon") + kNumbers + "0x309 deltaglider S :a\\b\\c [ABS] trailing",
                 false, false, "Moon", "a\\b\\c", "", "S"}),
    [](const ::testing::TestParamInfo<Template>& i) { return std::string(i.param.name); });

// Capacities: a token at its capacity reads, one character more refuses the whole message.
TEST(ParseCapacities, TokensUpToTheirCapacity) {
    // Builds a state text from the given first word, vessel, class and tag. The tag is left open,
    // so each case adds its own closing bracket.
    auto text = [](const std::string& first, const std::string& vessel, const std::string& cls,
                   const std::string& tag, char kind = '!') {
        return std::string(1, kind) + first + kNumbers + "1 deltaglider " + vessel + " :" + cls + " [REL:" + tag;
    };
    // One input and whether ParseStateMessage must accept it.
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {text(std::string(511, 'b'), "v", "c", "t]"), true},
        {text(std::string(512, 'b'), "v", "c", "t]"), false},
        {text(std::string(255, 'r'), "v", "c", "t]", '?'), true},
        {text(std::string(256, 'r'), "v", "c", "t]", '?'), false},
        {text("E", std::string(79, 'v'), "c", "t]"), true},
        {text("E", std::string(80, 'v'), "c", "t]"), false},
        {text("E", "v", std::string(255, 'c'), "t]"), true},
        {text("E", "v", std::string(256, 'c'), "t]"), false},
        {text("E", "v", "c", std::string(254, 't') + "]"), true},
        {text("E", "v", "c", std::string(255, 't') + "]"), false},
    };
    // Each case parses into a fresh StateMessage, and the text is printed when the result differs.
    for (const Case& c : cases) {
        StateMessage m;
        EXPECT_EQ(flotilla::ParseStateMessage(c.text.c_str(), m), c.ok) << c.text;
    }
}

// An undock notice is '<' followed by a name; the trailing "-1 -1" is optional. An empty name, a
// 512-character name or any other first character is refused. A poll must begin with '*' and hold
// "*POLL" anywhere. A state text must begin with '!' or '?'.
TEST(ParseOtherKinds, UndockNoticeAndPoll) {
    // Room for the longest name plus its terminator.
    char name[flotilla::kUndockNameLength + 1];
    EXPECT_TRUE(flotilla::ParseUndockNotice("<bob -1 -1", name));
    EXPECT_STREQ(name, "bob");
    EXPECT_TRUE(flotilla::ParseUndockNotice("<bob", name));
    EXPECT_STREQ(name, "bob");
    EXPECT_FALSE(flotilla::ParseUndockNotice("<", name));
    EXPECT_FALSE(flotilla::ParseUndockNotice(("<" + std::string(512, 'n') + " -1 -1").c_str(), name));
    EXPECT_FALSE(flotilla::ParseUndockNotice("!bob -1 -1", name));

    EXPECT_TRUE(flotilla::IsPollRequest("*POLL"));
    EXPECT_TRUE(flotilla::IsPollRequest("*abc*POLLdef"));
    EXPECT_FALSE(flotilla::IsPollRequest("*abc"));
    EXPECT_FALSE(flotilla::IsPollRequest("x*POLL"));
    StateMessage m;
    EXPECT_FALSE(flotilla::ParseStateMessage(">Earth 1 2 3", m));
    EXPECT_FALSE(flotilla::ParseStateMessage("Earth 1 2 3", m));
}

// Mixes large, tiny and negative values. Reading -0.000001 back within 5e-7 needs at least six
// decimals in the text.
StateVectors Sample() {
    return StateVectors{{-6771000.123456, 0.5, 1e9}, {7500.25, -0.000001, 3}, {0.01, 0.02, -0.03}, {3.14159, 0, -1.5}};
}

// Walks the four vectors as one array starting at position, so it relies on them being consecutive
// VECTOR3 members.
void ExpectVectors(const StateVectors& a, const StateVectors& b) {
    const VECTOR3* x = &a.position;
    const VECTOR3* y = &b.position;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(x[i].x, y[i].x, 5e-7);
        EXPECT_NEAR(x[i].y, y[i].y, 5e-7);
        EXPECT_NEAR(x[i].z, y[i].z, 5e-7);
    }
}

// With a null tag the text ends in "[ABS]", with a name in "[REL:name]"; the word "deltaglider"
// always stands between the stamp and the vessel name. 2097151999 is the largest value SendStamp
// can yield.
TEST(RoundTrip, AbsoluteInBothModes) {
    char text[flotilla::kTextSize];
    StateMessage m;
    ASSERT_TRUE(flotilla::FormatAbsolute(text, sizeof text, "Earth", Sample(), 2097151999, "GL-01", "DeltaGlider",
                                         nullptr));
    EXPECT_NE(std::string(text).find(" 2097151999 deltaglider GL-01 :DeltaGlider [ABS]"), std::string::npos) << text;
    // The first 25 characters show position x written with six decimals.
    EXPECT_EQ(std::string(text).substr(0, 25), "!Earth -6771000.123456 0.");
    ASSERT_TRUE(flotilla::ParseStateMessage(text, m));
    EXPECT_FALSE(m.hasReferenceTag);
    EXPECT_STREQ(m.first, "Earth");
    EXPECT_EQ(m.stamp, 2097151999);
    ExpectVectors(m.vectors, Sample());

    ASSERT_TRUE(flotilla::FormatAbsolute(text, sizeof text, "Earth", Sample(), 5, "GL-01", "Ships\\Probe", "bob"));
    EXPECT_NE(std::string(text).find(" :Ships\\Probe [REL:bob]"), std::string::npos) << text;
    ASSERT_TRUE(flotilla::ParseStateMessage(text, m));
    EXPECT_TRUE(m.hasReferenceTag);
    EXPECT_STREQ(m.tagName, "bob");
    EXPECT_STREQ(m.className, "Ships\\Probe");
}

// A relative text starts with '?' and its reference name, and it carries no bracketed tag.
TEST(RoundTrip, Relative) {
    char text[flotilla::kTextSize];
    StateMessage m;
    ASSERT_TRUE(flotilla::FormatRelative(text, sizeof text, "bob", Sample(), 42, "GL-01", "DeltaGlider"));
    EXPECT_EQ(text[0], '?');
    EXPECT_EQ(std::string(text).find('['), std::string::npos);
    ASSERT_TRUE(flotilla::ParseStateMessage(text, m));
    EXPECT_TRUE(m.relative);
    EXPECT_STREQ(m.first, "bob");
    EXPECT_STREQ(m.vesselName, "GL-01");
    ExpectVectors(m.vectors, Sample());
}

// Names longer than a receiver reads are cut, so the message is still accepted; a text that cannot fit the
// store is refused and left empty.
TEST(RoundTrip, LongNamesAreCutAndOversizedTextsRefused) {
    // Names are cut to what the parser reads: 300 vessel characters to 79 and 400 class characters
    // to 255. Values of 1e300 cannot fit kTextSize, so the call returns false and leaves an empty
    // string. FormatStateLine adds the 20-character "PRIVMSG #telemetry :" prefix and a newline.
    // "!x" needs 24 bytes with the terminator and fits; 60 characters need 82 and do not fit the
    // 64-byte line. Undock and poll lines use the upper-case channel name.
    char text[flotilla::kTextSize];
    StateMessage m;
    std::string name(300, 'n'), cls(400, 'c');
    ASSERT_TRUE(flotilla::FormatAbsolute(text, sizeof text, "Earth", Sample(), 1, name.c_str(), cls.c_str(), "bob"));
    ASSERT_TRUE(flotilla::ParseStateMessage(text, m));
    EXPECT_EQ(std::string(m.vesselName), std::string(79, 'n'));
    EXPECT_EQ(std::string(m.className), std::string(255, 'c'));

    StateVectors huge = Sample();
    huge.position = {1e300, 1e300, 1e300};
    huge.velocity = {1e300, 1e300, 1e300};
    EXPECT_FALSE(flotilla::FormatAbsolute(text, sizeof text, "Earth", huge, 1, "a", "b", nullptr));
    EXPECT_STREQ(text, "");

    char line[64];
    EXPECT_TRUE(flotilla::FormatStateLine(line, sizeof line, "!x"));
    EXPECT_STREQ(line, "PRIVMSG #telemetry :!x\n");
    EXPECT_FALSE(flotilla::FormatStateLine(line, sizeof line, std::string(60, 'x').c_str()));
    EXPECT_TRUE(flotilla::FormatUndockLine(line, sizeof line, "bob"));
    EXPECT_STREQ(line, "PRIVMSG #TELEMETRY :<bob -1 -1\n");
    EXPECT_STREQ(flotilla::kPollLine, "PRIVMSG #TELEMETRY :*POLL\n");
}

// The stamp keeps the low 21 bits of the whole seconds, times 1000, plus the leftover
// milliseconds. For example, 2^21·1000+5 ms has zero low seconds, giving 5.
TEST(SendStamp, MillisecondsOfTheLow21BitsOfTheCalendarSeconds) {
    struct Case {
        long long ms;
        int stamp;
    } cases[] = {
        {0, 0},
        {(1LL << 21) * 1000 + 5, 5},  // 1970-01-25 06:32:32.005 UTC
        {((1LL << 21) - 1) * 1000 + 999, 2097151999},
        {1700000000123LL, static_cast<int>((1700000000LL & 0x1FFFFF) * 1000 + 123)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flotilla::SendStamp(c.ms), c.stamp) << c.ms;
}

}  // namespace
