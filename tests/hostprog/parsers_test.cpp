// tests/hostprog/parsers_test.cpp — the host program's command line, scenario and script parsers, and its text output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostprog/options.h"
#include "hostprog/page_text.h"
#include "hostprog/scenario.h"
#include "hostprog/script.h"
#include "hostprog/state_json.h"

using namespace hostprog;

namespace {

// ---- command line ---------------------------------------------------------------------------------------

TEST(HostOptions, ReadsEveryOptionInBothForms) {
    // ParseOptions fills the Options in place. The argument list mixes both spellings, the
    // separate value (--module m.so, --run-for 2.5) and the joined one (--scenario=s.txt,
    // --size=320x200), so this one call checks both forms.
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions({"--module", "m.so", "--scenario=s.txt", "--virtual", "--run-for", "2.5", "--headless",
                              "--script", "-", "--size=320x200", "--no-motion"},
                             o, error))
        << error;
    // A '-' given to --script is stored as the literal text, exactly as written.
    EXPECT_EQ(o.modulePath, "m.so");
    EXPECT_EQ(o.scenarioPath, "s.txt");
    EXPECT_EQ(o.scriptPath, "-");
    EXPECT_TRUE(o.virtualClock);
    EXPECT_TRUE(o.headless);
    // --no-motion clears motion, which is on by default, as the next test checks.
    EXPECT_FALSE(o.motion);
    EXPECT_DOUBLE_EQ(o.runFor, 2.5);
    // The joined --size=320x200 is split at the 'x' into width 320 and height 200, both held
    // unsigned.
    EXPECT_EQ(o.width, 320u);
    EXPECT_EQ(o.height, 200u);
}

TEST(HostOptions, DefaultsWithoutArguments) {
    Options o;
    std::string error;
    // With an empty argument list, every field keeps its default value.
    ASSERT_TRUE(ParseOptions({}, o, error));
    EXPECT_EQ(o.width, 256u);
    EXPECT_EQ(o.height, 220u);
    // The default runFor is negative. '--run-for -1' is refused below, so a command line cannot
    // give that value.
    EXPECT_LT(o.runFor, 0);
    EXPECT_FALSE(o.virtualClock);
    EXPECT_FALSE(o.headless);
    EXPECT_TRUE(o.motion);
}

TEST(HostOptions, BadArgumentsAreRefusedWithTheirName) {
    // Each case pairs an argument list with a fragment that must appear somewhere in the error.
    // For --size, a missing 'x', a zero side, a height of 70000 and a negative side are all
    // refused.
    const struct {
        std::vector<std::string> args;
        const char* fragment;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"scenario.txt"}, "unknown option 'scenario.txt'"},
        {{"--module"}, "--module needs a value"},
        {{"--script="}, "--script needs a non-empty value"},
        {{"--run-for", "-1"}, "--run-for"},
        {{"--run-for", "nan"}, "--run-for"},
        {{"--run-for", "5s"}, "--run-for"},
        {{"--size", "256"}, "--size"},
        {{"--size", "0x220"}, "--size"},
        {{"--size", "256x70000"}, "--size"},
        {{"--size", "256x-2"}, "--size"},
        {{"--virtual=yes"}, "--virtual takes no value"},
    };
    // Options and error are made fresh for each case, so nothing left over from one case can let a
    // later case pass. c.args[0] labels the failure.
    for (const auto& c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(ParseOptions(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.fragment), std::string::npos) << "got: " << error;
    }
}

// ---- scenario -------------------------------------------------------------------------------------------

TEST(HostScenario, ReadsEveryKeywordCommentsAndDefaults) {
    // The text covers whole-line and trailing '#' comments, a blank line between blocks, indented
    // keywords, and scientific notation ('3e3' is read as 3000).
    const char* text =
        "# two ships\n"
        "EPOCH 1767225600.5   # 2026-01-01 00:00:00.5 UTC\n"
        "VESSEL GL-01 DeltaGlider   # the first\n"
        "  POS 6771000 0 0\n"
        "END\n"
        "\n"
        "VESSEL Tug-2 ShuttlePB\n"
        "  BODY Moon\n"
        "  POS 1 -2.5 3e3\n"
        "  VEL 0 7672.5 0\n"
        "  ORI 0.1 0.2 0.3\n"
        "  AVEL 0 0 0.01\n"
        "  PORTS 3\n"
        "  LANDED\n"
        "  FOCUS\n"
        "END\n";
    Scenario s;
    ScenarioError e;
    // If parsing fails, the error's line and message are printed before the test stops.
    ASSERT_TRUE(ParseScenarioText(text, s, e)) << e.line << ": " << e.message;
    ASSERT_EQ(s.vessels.size(), 2u);
    // focusIndex is the 0-based position of the block holding FOCUS, here the second vessel.
    EXPECT_EQ(s.focusIndex, 1);
    // An EPOCH line sets utc as well as epoch. Without one, utc stays false.
    EXPECT_TRUE(s.utc);
    // Exact equality holds because 1767225600.5 is exactly representable as a double, so the half
    // second survives the parse.
    EXPECT_EQ(s.epoch, 1767225600.5);
    const sim::NewVessel& a = s.vessels[0].vessel;
    EXPECT_EQ(a.name, "GL-01");
    EXPECT_EQ(a.cls, "DeltaGlider");
    // Vessel GL-01 has no BODY, PORTS or LANDED line, so it gets Earth, 1 port and not landed.
    EXPECT_EQ(a.body, "Earth");
    EXPECT_EQ(a.ports, 1);
    EXPECT_FALSE(a.landed);
    // With no VEL line, the velocity components are zero.
    EXPECT_EQ(a.vel.y, 0.0);
    const sim::NewVessel& b = s.vessels[1].vessel;
    EXPECT_EQ(b.name, "Tug-2");
    EXPECT_EQ(b.cls, "ShuttlePB");
    EXPECT_EQ(b.body, "Moon");
    EXPECT_EQ(b.pos.y, -2.5);
    EXPECT_EQ(b.pos.z, 3000.0);
    EXPECT_EQ(b.vel.y, 7672.5);
    EXPECT_EQ(b.ori.z, 0.3);
    EXPECT_EQ(b.avel.z, 0.01);
    EXPECT_EQ(b.ports, 3);
    EXPECT_TRUE(b.landed);
}

TEST(HostScenario, FirstVesselHasTheFocusWithoutAFocusLine) {
    Scenario s;
    ScenarioError e;
    // Neither block has a FOCUS line, so the focus falls on index 0.
    ASSERT_TRUE(ParseScenarioText("VESSEL A X\nPOS 1 2 3\nEND\nVESSEL B X\nPOS 1 2 3\nEND\n", s, e));
    EXPECT_EQ(s.focusIndex, 0);
    EXPECT_FALSE(s.utc) << "without an EPOCH the scene is placed as written";
}

TEST(HostScenario, BadLinesNameTheirLine) {
    const std::string ok = "VESSEL A X\nPOS 1 2 3\nEND\n";
    const struct {
        std::string text;
        int line;
        // Keywords are case-sensitive ('pos' is unknown), and EPOCH inside a block counts as an
        // unknown keyword. The zero-byte case gives an explicit length so the embedded '\0' does
        // not end the literal.
        const char* fragment;
    } cases[] = {
        {"POS 1 2 3\n", 1, "outside a VESSEL block"},
        {ok + "BODY Earth\n", 4, "outside a VESSEL block"},
        {"VESSEL A\nPOS 1 2 3\nEND\n", 1, "VESSEL needs a name and a class"},
        {"VESSEL A X extra\nEND\n", 1, "VESSEL needs a name and a class"},
        {ok + "VESSEL A Y\nPOS 0 0 0\nEND\n", 4, "duplicate vessel name 'A'"},
        {"VESSEL A X\nPOS 1 2 3\nSPIN 1\nEND\n", 3, "unknown keyword 'SPIN'"},
        {"VESSEL A X\npos 1 2 3\nEND\n", 2, "unknown keyword 'pos'"},
        {"VESSEL A X\nPOS 1 2\nEND\n", 2, "POS needs 3 numbers, got 2"},
        {"VESSEL A X\nPOS 1 2 3 4\nEND\n", 2, "POS needs 3 numbers, got 4"},
        {"VESSEL A X\nPOS 1 2 abc\nEND\n", 2, "'abc' is not a finite number"},
        {"VESSEL A X\nPOS 1 2 3x\nEND\n", 2, "'3x' is not a finite number"},
        {"VESSEL A X\nPOS 1 2 3\nVEL nan 0 0\nEND\n", 3, "'nan' is not a finite number"},
        {"VESSEL A X\nPOS 1 inf 3\nEND\n", 2, "'inf' is not a finite number"},
        {"VESSEL A X\nPOS 1 1e999 3\nEND\n", 2, "'1e999' is not a finite number"},
        {"VESSEL A X\nPOS 1 2 3\nAVEL 1 2\nEND\n", 3, "AVEL needs 3 numbers"},
        {"VESSEL A X\nBODY Mars\nPOS 1 2 3\nEND\n", 2, "unknown body 'Mars'"},
        {"VESSEL A X\nBODY\nPOS 1 2 3\nEND\n", 2, "BODY needs one body name"},
        {"VESSEL A X\nPOS 1 2 3\nPOS 1 2 3\nEND\n", 3, "POS given twice"},
        {std::string("VESSEL \0 D\nPOS 1 2 3\nEND\n", 24), 1, "zero byte in the line"},
        {"VESSEL A X\nPOS 1 2 3\nPORTS -1\nEND\n", 3, "PORTS needs a whole number"},
        {"VESSEL A X\nPOS 1 2 3\nPORTS 1.5\nEND\n", 3, "PORTS needs a whole number"},
        {"VESSEL A X\nPOS 1 2 3\nPORTS 65\nEND\n", 3, "PORTS needs a whole number"},
        {"VESSEL A X\nPOS 1 2 3\nLANDED yes\nEND\n", 3, "LANDED takes no value"},
        {"VESSEL A X\nPOS 1 2 3\nEND now\n", 3, "END takes no value"},
        {"VESSEL A X\nVEL 1 2 3\nEND\n", 3, "POS missing for vessel A"},
        {"VESSEL A X\nPOS 1 2 3\n\n", 3, "missing END for vessel A"},
        {"VESSEL A X\nPOS 1 2 3\nVESSEL B X\n", 3, "VESSEL inside the block of A"},
        {"VESSEL A X\nPOS 1 2 3\nFOCUS\nEND\nVESSEL B X\nPOS 1 2 3\nFOCUS\nEND\n", 8, "a second FOCUS vessel"},
        {"EPOCH\n" + ok, 1, "EPOCH needs a number of seconds"},
        {"EPOCH -5\n" + ok, 1, "EPOCH needs a number of seconds"},
        {"EPOCH 2026-01-01\n" + ok, 1, "EPOCH needs a number of seconds"},
        {"EPOCH 0\n" + ok + "EPOCH 1\n", 5, "EPOCH given twice"},
        {"VESSEL A X\nEPOCH 0\nPOS 1 2 3\nEND\n", 2, "unknown keyword 'EPOCH'"},
        {"", 1, "no VESSEL block"},
        {"# nothing\n\n", 2, "no VESSEL block"},
    };
    // Every case must fail. The reported 1-based line and the message fragment are both checked,
    // with the scenario text labelling any failure.
    for (const auto& c : cases) {
        Scenario s;
        ScenarioError e;
        EXPECT_FALSE(ParseScenarioText(c.text, s, e)) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text;
        EXPECT_NE(e.message.find(c.fragment), std::string::npos) << c.text << "\ngot: " << e.message;
    }
}

// ---- script ---------------------------------------------------------------------------------------------

Command ParseOk(const std::string& line) {
    // ParseCommand takes the line text and the line number 7, and reports through empty whether
    // the line held a command.
    Command c;
    // empty starts true, so a parser that accepted a command without clearing it fails the check
    // below.
    bool empty = true;
    std::string error;
    EXPECT_TRUE(ParseCommand(line, 7, c, empty, error)) << line << ": " << error;
    EXPECT_FALSE(empty) << line;
    // The number passed in is stored in Command::line.
    EXPECT_EQ(c.line, 7);
    return c;
}

TEST(HostScript, ReadsEveryCommand) {
    // Each command is parsed alone and one field is checked. Optional arguments default as shown:
    // 'open' gives display 0, and 'start-session' gives empty text.
    EXPECT_EQ(ParseOk("advance 2.5").seconds, 2.5);
    EXPECT_EQ(ParseOk("key 47").key, 47u);
    EXPECT_EQ(ParseOk("key 1").key, 1u);        // Esc
    EXPECT_EQ(ParseOk("key 200").key, 200u);    // cursor up, an extended key
    // 86400 is accepted but 86400.5 is refused below, so exactly one day is the longest accepted
    // advance.
    EXPECT_EQ(ParseOk("advance 86400").seconds, 86400.0);  // a whole day still goes
    EXPECT_EQ(ParseOk("open").display, 0);
    EXPECT_EQ(ParseOk("open 2").display, 2);
    EXPECT_EQ(ParseOk("close 1").op, Op::Close);
    EXPECT_EQ(ParseOk("page 3").display, 3);
    EXPECT_EQ(ParseOk("focus GL-02").vessel, "GL-02");
    // thrust takes a vessel, a group word and a level. 'hover' becomes THGROUP_HOVER and '0.5' the
    // level.
    Command t = ParseOk("thrust GL-01 hover 0.5");
    EXPECT_EQ(t.group, THGROUP_HOVER);
    EXPECT_EQ(t.level, 0.5);
    // dock reads a vessel, a port and the other vessel. The port is unsigned, and '-1' is refused
    // below.
    Command d = ParseOk("dock A 1 B");
    EXPECT_EQ(d.op, Op::Dock);
    EXPECT_EQ(d.vessel, "A");
    EXPECT_EQ(d.port, 1u);
    EXPECT_EQ(d.other, "B");
    EXPECT_EQ(ParseOk("undock A 0").op, Op::Undock);
    EXPECT_EQ(ParseOk("land A").op, Op::Land);
    EXPECT_EQ(ParseOk("lift A").op, Op::Lift);
    EXPECT_EQ(ParseOk("delete A").op, Op::Delete);
    EXPECT_EQ(ParseOk("state").op, Op::State);
    EXPECT_EQ(ParseOk("quit").op, Op::Quit);
    EXPECT_EQ(ParseOk("end-session").op, Op::EndSession);
    EXPECT_EQ(ParseOk("pause").op, Op::Pause);
    EXPECT_EQ(ParseOk("resume").op, Op::Resume);
    EXPECT_EQ(ParseOk("reload").op, Op::Reload);
    Command same = ParseOk("start-session");
    EXPECT_EQ(same.op, Op::StartSession);
    EXPECT_EQ(same.text, "");  // the last scene again
    EXPECT_EQ(ParseOk("start-session other.txt").text, "other.txt");
}

TEST(HostScript, WaitLogTextIsEverythingBeforeTheLastWord) {
    // Runs of spaces between the words of the text are kept, but spaces after the command name and
    // before the final number are not. The last word alone becomes the seconds.
    Command c = ParseOk("wait-log   Joined #TELEMETRY  now   30");
    EXPECT_EQ(c.op, Op::WaitLog);
    EXPECT_EQ(c.text, "Joined #TELEMETRY  now");
    EXPECT_EQ(c.seconds, 30.0);
    // Quotes stay as literal characters. A trailing carriage return is dropped before '1.5' is
    // read.
    EXPECT_EQ(ParseOk("wait-log \"Sent: GL-01\" 1.5\r").text, "\"Sent: GL-01\"");
}

TEST(HostScript, ThrusterGroupsByNameAndNumber) {
    const struct {
        const char* word;
        // Groups are accepted by lower-case name or by number. The numbers checked map 0 to
        // THGROUP_MAIN, 3 to THGROUP_ATT_PITCHUP and 14 to THGROUP_ATT_BACK.
        THGROUP_TYPE group;
    } cases[] = {{"main", THGROUP_MAIN},         {"retro", THGROUP_RETRO},     {"hover", THGROUP_HOVER},
                 {"up", THGROUP_ATT_UP},         {"down", THGROUP_ATT_DOWN},   {"left", THGROUP_ATT_LEFT},
                 {"right", THGROUP_ATT_RIGHT},   {"forward", THGROUP_ATT_FORWARD}, {"back", THGROUP_ATT_BACK},
                 {"0", THGROUP_MAIN},            {"3", THGROUP_ATT_PITCHUP},   {"14", THGROUP_ATT_BACK}};
    for (const auto& c : cases) {
        // g starts at THGROUP_COUNT, so a call that returned true without writing g would fail the
        // equality check.
        THGROUP_TYPE g = THGROUP_COUNT;
        EXPECT_TRUE(ParseGroup(c.word, g)) << c.word;
        EXPECT_EQ(g, c.group) << c.word;
    }
    THGROUP_TYPE g;
    // '15' is one past the highest number accepted here. 'Main' is refused for its case, '1.0' for
    // not being whole, and the empty word is refused too.
    for (const char* bad : {"15", "-1", "Main", "pitch", "1.0", ""}) EXPECT_FALSE(ParseGroup(bad, g)) << bad;
}

TEST(HostScript, CommentsAndBlankLinesAreSkipped) {
    std::vector<Command> cmds;
    int line = 0;
    std::string error;
    ASSERT_TRUE(ParseScript("# start\n\n   \n  # indented comment\nstate\nquit\n", cmds, line, error)) << error;
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].line, 5);
    EXPECT_EQ(cmds[1].line, 6);
}

TEST(HostScript, BadLinesAreRefusedWithAReason) {
    const struct {
        const char* line;
        // Key codes are refused in two stages. Text, negatives and 4294967296 (one past the
        // largest 32-bit value) are 'not a key code'. Whole numbers with no key, such as 0, 84 and
        // 999, are 'not a host key code'. '1e999' fails as not a number of seconds, while '1e300'
        // is read and then refused as longer than a day.
        const char* fragment;
    } cases[] = {
        {"fly GL-01", "unknown command 'fly'"},
        {"Advance 1", "unknown command 'Advance'"},
        {"advance", "usage: advance SECONDS"},
        {"advance 1 2", "usage: advance SECONDS"},
        {"advance -1", "not a number of seconds"},
        {"advance 1e999", "not a number of seconds"},
        {"advance soon", "not a number of seconds"},
        {"key", "usage: key CODE"},
        {"key five", "not a key code"},
        {"key -3", "not a key code"},
        {"key 4294967296", "not a key code"},
        {"key 999", "'999' is not a host key code"},
        {"key 0", "'0' is not a host key code"},
        {"key 84", "'84' is not a host key code"},  // a gap between the main block and F11
        {"advance 1e300", "longer than a day"},
        {"advance 86400.5", "longer than a day"},
        {"wait-log Joined 100000", "longer than a day"},
        {"open 4", "display must be 0 to 3"},
        {"close x", "display must be 0 to 3"},
        {"page 0 1", "usage: page [DISPLAY]"},
        {"focus", "usage: focus VESSEL"},
        {"focus A B", "usage: focus VESSEL"},
        {"thrust A main", "usage: thrust VESSEL GROUP LEVEL"},
        {"thrust A warp 1", "unknown thruster group 'warp'"},
        {"thrust A main 1.5", "from 0 to 1"},
        {"thrust A main -0.1", "from 0 to 1"},
        {"thrust A main nan", "from 0 to 1"},
        {"dock A 0", "usage: dock VESSEL PORT OTHER"},
        {"dock A x B", "'x' is not a port number"},
        {"undock A -1", "'-1' is not a port number"},
        {"land", "usage: land VESSEL"},
        {"state now", "usage: state"},
        {"quit 0", "usage: quit"},
        {"pause now", "usage: pause"},
        {"end-session 1", "usage: end-session"},
        {"start-session a b", "usage: start-session [FILE]"},
        {"wait-log 5", "usage: wait-log TEXT SECONDS"},
        {"wait-log", "usage: wait-log TEXT SECONDS"},
        {"wait-log text", "usage: wait-log TEXT SECONDS"},
        {"wait-log some text soon", "not a number of seconds"},
    };
    for (const auto& c : cases) {
        Command cmd;
        // Here empty starts false; only the return value and the error text are checked.
        bool empty = false;
        std::string error;
        EXPECT_FALSE(ParseCommand(c.line, 1, cmd, empty, error)) << c.line;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.line << "\ngot: " << error;
    }
}

TEST(HostScript, ScriptStopsAtTheFirstBadLine) {
    std::vector<Command> cmds;
    int line = 0;
    std::string error;
    // Parsing stops at 'advance x', the first bad line. line receives 3, not the 4 of the later
    // 'bogus'.
    EXPECT_FALSE(ParseScript("state\n# fine\nadvance x\nbogus\n", cmds, line, error));
    EXPECT_EQ(line, 3);
}

// ---- text output ----------------------------------------------------------------------------------------

TEST(HostPageText, ColoursAreConvertedFromBgrToRgb) {
    // ColourHex takes the lowest byte as red, the next as green and the third as blue, and prints
    // them in that order as upper-case hex. For example, 0x8080FF gives red FF, green 80 and blue
    // 80, so #FF8080.
    EXPECT_EQ(ColourHex(0x0000FF), "#FF0000");
    EXPECT_EQ(ColourHex(0x00FF00), "#00FF00");
    EXPECT_EQ(ColourHex(0xFF0000), "#0000FF");
    EXPECT_EQ(ColourHex(0x8080FF), "#FF8080");
    EXPECT_EQ(ColourHex(0x804040), "#404080");
    EXPECT_EQ(ColourHex(0xFF123456), "#563412");  // a stray top byte is not shown
}

TEST(HostPageText, TitleThenRowsWithText) {
    Surface s;
    s.title = "kestrel's IRC - disconnected - Ace";
    // The title is the first line. Each run with text follows as its colour through ColourHex,
    // then its text, so 0x00FFFF shows as #FFFF00. The run with empty text gives no line, newline
    // and carriage return inside a run become spaces, and every line ends with '\n'.
    s.runs = {{0xFFFFFF, 1, 10, ""}, {0x00FFFF, 1, 20, "Switched to GL-01"}, {0x404080, 1, 30, "a\nb\rc"}};
    EXPECT_EQ(PageText(s), "kestrel's IRC - disconnected - Ace\n#FFFF00 Switched to GL-01\n#804040 a b c\n");
}

TEST(HostStateJson, StringsAreEscapedIntoValidJson) {
    EXPECT_EQ(JsonString("GL-01"), "\"GL-01\"");
    // A quote or backslash gets a backslash in front of it.
    EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(JsonString(std::string("t\tn\n\x01", 5)), "\"t\\u0009n\\u000A\\u0001\"");
    EXPECT_EQ(JsonString("\xE9\x7F"), "\"\\u00E9\\u007F\"");
}

}  // namespace
