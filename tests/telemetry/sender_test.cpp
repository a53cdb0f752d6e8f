// tests/telemetry/sender_test.cpp — what goes out on the wire: reference choice, thresholds, rate limit, thrust.
#include <cmath>
#include <regex>

#include "telemetry/format.h"
#include "telemetry_fixture.h"

namespace teltest {
namespace {

using flotilla::kWhite;

// Fixture helpers that add vessels around the home point and perform one isolated send, returning
// only the state lines that send wrote.
class SenderTest : public TelemetryTest {
protected:
    // Creates a vessel at kHome plus offset, orbiting body. When remote is true it is also
    // registered as a remote copy with a zeroed status. With remote false it exists in the scene
    // but is not a copy, which the reference table relies on.
    OBJHANDLE Copy(const std::string& name, VECTOR3 offset, const char* body = "Earth", bool remote = true) {
        sim::NewVessel v;
        v.name = name;
        v.body = body;
        v.pos = Plus(kHome, offset);
        OBJHANDLE h = sim::AddVessel(v);
        VESSELSTATUS any{};
        if (remote) flotilla::AddRemoteVessel(name.c_str(), nullptr, any);
        return h;
    }
    // One send, well clear of the previous one; the state lines it put on the wire.
    std::vector<std::string> SendOnce() {
        // Two seconds is more than the 1.5 s gap the rate-limit test shows, so the send below is
        // never refused as too soon.
        sim::Advance(2.0);
        // Clearing first means WireWith sees only this send's lines, not the join-time send or
        // anything earlier.
        server_.ClearReceived();
        flotilla::SendTelemetry();
        return WireWith("PRIVMSG #telemetry :", 1);
    }
    // Strips the channel prefix and the trailing newline. For example, "PRIVMSG #telemetry :!Earth
    // ...\n" becomes "!Earth ...", ready for ParseStateMessage.
    static std::string Text(const std::string& line) {
        const std::string prefix = "PRIVMSG #telemetry :";
        return line.substr(prefix.size(), line.size() - prefix.size() - 1);
    }
};

// One row of the reference table: the test name, the vessels to add in order, and the reference
// the send is expected to name.
struct Choice {
    const char* name;
    struct Vessel {
        const char* name;
        VECTOR3 offset;
        const char* body;
        bool remote;
    };
    std::vector<Vessel> vessels;
    const char* reference;  // null: an absolute send
};

class ReferenceChoice : public SenderTest, public ::testing::WithParamInterface<Choice> {};

// With a reference, two lines are expected: an absolute line tagged [REL:ref], then a relative
// line whose first field is ref. Without one, a single line tagged [ABS] is expected.
TEST_P(ReferenceChoice, PicksTheNearestCopyAroundTheSameBody) {
    for (const auto& v : GetParam().vessels) ASSERT_NE(Copy(v.name, v.offset, v.body, v.remote), nullptr);
    OpenAndJoin();
    std::vector<std::string> lines = SendOnce();
    const char* ref = GetParam().reference;
    ASSERT_EQ(lines.size(), ref ? 2u : 1u);
    flotilla::StateMessage m;
    ASSERT_TRUE(flotilla::ParseStateMessage(Text(lines[0]).c_str(), m)) << lines[0];
    // The first line always parses as non-relative, even when a relative line follows it.
    EXPECT_FALSE(m.relative);
    if (!ref) {
        EXPECT_NE(lines[0].find(" [ABS]\n"), std::string::npos) << lines[0];
        return;
    }
    EXPECT_NE(lines[0].find(std::string(" [REL:") + ref + "]\n"), std::string::npos) << lines[0];
    ASSERT_TRUE(flotilla::ParseStateMessage(Text(lines[1]).c_str(), m)) << lines[1];
    EXPECT_TRUE(m.relative);
    EXPECT_STREQ(m.first, ref);
}

// 14999 m is rejected and 14998.9 m accepted, so only distances strictly below 14999 m qualify. In
// the tie, bob wins because he was added first. The nearer "iss" is skipped because it is not a
// remote copy.
INSTANTIATE_TEST_SUITE_P(
    Table, ReferenceChoice,
    ::testing::Values(
        Choice{"AtTheLimit", {{"bob", {0, 14999.0, 0}, "Earth", true}}, nullptr},
        Choice{"JustInside", {{"bob", {0, 14998.9, 0}, "Earth", true}}, "bob"},
        Choice{"AroundAnotherBody", {{"bob", {0, 10, 0}, "Moon", true}}, nullptr},
        Choice{"NotARemoteCopy", {{"bob", {0, 10, 0}, "Earth", false}}, nullptr},
        Choice{"NearestWins", {{"bob", {0, 900, 0}, "Earth", true}, {"carol", {0, 0, 800}, "Earth", true}}, "carol"},
        Choice{"EqualDistanceLowerIndex",
               {{"bob", {0, 800, 0}, "Earth", true}, {"carol", {0, -800, 0}, "Earth", true}}, "bob"},
        Choice{"NonCopyNearerIsPassedOver",
               {{"iss", {0, 5, 0}, "Earth", false}, {"carol", {0, 0, 800}, "Earth", true}}, "carol"}),
    [](const ::testing::TestParamInfo<Choice>& i) { return std::string(i.param.name); });

// bob sits at (0, 3000, 4000) from the own vessel. The relative line carries own minus bob, (0,
// -3000, -4000), and the console shows the distance as sqrt(3000² + 4000²) = 5000 m, printed as
// 5.00.
TEST_F(SenderTest, RelativeSendWireFormatAndConsole) {
    Copy("bob", {0, 3000, 4000});
    VESSELSTATUS s = sim::Status(own_);
    s.velocity = {1, 2, 3};
    s.angularVelocity = {0.1, 0.2, 0.3};
    s.orientation = {0.4, 0.5, 0.6};
    sim::SetStatus(own_, s);
    OpenAndJoin();
    size_t mark = Mark();
    std::vector<std::string> lines = SendOnce();
    ASSERT_EQ(lines.size(), 2u);
    std::smatch stamp;
    // The stamp field is not fixed, so it is captured here and spliced into both expected lines.
    ASSERT_TRUE(std::regex_search(lines[0], stamp, std::regex(" (\\d+) deltaglider ")));
    const std::string st = stamp[1];
    EXPECT_EQ(lines[0], "PRIVMSG #telemetry :!Earth 6771000.000000 0.000000 0.000000 1.000000 2.000000 3.000000 "
                        "0.100000 0.200000 0.300000 0.400000 0.500000 0.600000 " + st +
                        " deltaglider AliceShip :DeltaGlider [REL:bob]\n");
    EXPECT_EQ(lines[1], "PRIVMSG #telemetry :?bob 0.000000 -3000.000000 -4000.000000 1.000000 2.000000 3.000000 "
                        "0.100000 0.200000 0.300000 0.400000 0.500000 0.600000 " + st +
                        " deltaglider AliceShip :DeltaGlider\n");
    std::vector<Row> rows = RowsSince(mark);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "Sent: Earth < alice");
    EXPECT_EQ(rows[1].text, "Sent: bob < alice (5.00)");
    EXPECT_EQ(rows[0].colour, kWhite);
    EXPECT_EQ(rows[1].colour, kWhite);
}

// With bob tracked, the nearest copy is bob himself at 0 m. The next nearest is carol, 200 m from
// bob, so she becomes the reference.
TEST_F(SenderTest, TheTrackedVesselsOwnNameIsNeverItsReference) {
    OBJHANDLE bob = Copy("bob", {0, 100, 0});
    Copy("carol", {0, 300, 0});
    sim::SetFocus(bob);
    OpenAndJoin();  // the page tracks bob's copy
    std::vector<std::string> lines = SendOnce();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" bob :DeltaGlider [REL:carol]\n"), std::string::npos) << lines[0];
}

// A second send on the same clock reading is refused. It logs one row and sets forceUpdate instead
// of writing a line. At exactly 1.5 s later the send proceeds, and lastTelemetrySend takes the new
// clock value.
TEST_F(SenderTest, RateLimitAndItsBoundary) {
    OpenAndJoin();
    sim::SetClock(200.0);
    server_.ClearReceived();
    flotilla::SendTelemetry();
    size_t mark = Mark();
    flotilla::SendTelemetry();  // same frame: too soon
    EXPECT_EQ(WireWith("PRIVMSG #telemetry :", 1).size(), 1u);
    std::vector<Row> rows = RowsSince(mark);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "Forceupdate: telem req'd too soon");
    EXPECT_TRUE(flotilla::forceUpdate);
    sim::SetClock(201.5);  // exactly 1.5 s later the send goes ahead
    server_.ClearReceived();
    flotilla::SendTelemetry();
    EXPECT_EQ(WireWith("PRIVMSG #telemetry :", 1).size(), 1u);
    EXPECT_EQ(flotilla::lastTelemetrySend, 201.5);
}

// A page without the channel joined sends nothing, logs nothing and leaves lastTelemetrySend at 0.
TEST_F(SenderTest, NothingWithoutTheTelemetryChannel) {
    OpenPage();
    sim::Advance(2.0);
    size_t mark = Mark();
    server_.ClearReceived();
    flotilla::SendTelemetry();
    EXPECT_TRUE(WireWith("PRIVMSG #telemetry").empty());
    EXPECT_TRUE(RowsSince(mark).empty());
    EXPECT_EQ(flotilla::lastTelemetrySend, 0.0);
}

// The send still goes out once display 0's page is closed.
TEST_F(SenderTest, SendsGoOutWithoutAPage) {
    OpenAndJoin();
    ASSERT_TRUE(sim::CloseDisplay(0));
    std::vector<std::string> lines = SendOnce();
    EXPECT_EQ(lines.size(), 1u);
}

// Three lines are sent during the 35 s burn and a fourth within 5 s of cutting thrust. The
// "thrusting" forced update is logged only once across the whole burn.
TEST_F(SenderTest, ThrustRaisesAForcedUpdateAndSendsEveryTenSeconds) {
    OpenAndJoin();
    sim::Advance(2.0);
    server_.ClearReceived();
    size_t mark = Mark();
    sim::SetThrust(own_, THGROUP_MAIN, 1.0);
    sim::Advance(35.0);
    EXPECT_EQ(WireWith("PRIVMSG #telemetry :", 3).size(), 3u);
    sim::SetThrust(own_, THGROUP_MAIN, 0.0);
    sim::Advance(5.0);
    EXPECT_EQ(WireWith("PRIVMSG #telemetry :", 4).size(), 4u);
    int raised = 0;
    for (const Row& r : RowsSince(mark)) raised += r.text == "Forceupdate: thrusting";
    EXPECT_EQ(raised, 1);
}

struct Thrust {
    THGROUP_TYPE group;
    double level;
    bool thrusting;
};

class ThrustGroups : public SenderTest, public ::testing::WithParamInterface<Thrust> {};

// Checks IsThrusting against one thrust group at one level.
TEST_P(ThrustGroups, CountOnlyAboveTheirThreshold) {
    OpenPage();
    sim::SetThrust(own_, GetParam().group, GetParam().level);
    EXPECT_EQ(flotilla::IsThrusting(), GetParam().thrusting);
}

// Main counts above 0.1, and retro and attitude-back above 0.01. The other linear attitude groups
// count at 0.02. NaN, hover and the rotational groups never count, even at 1.0.
INSTANTIATE_TEST_SUITE_P(
    Table, ThrustGroups,
    ::testing::Values(Thrust{THGROUP_MAIN, 0.1, false}, Thrust{THGROUP_MAIN, 0.1001, true},
                      Thrust{THGROUP_MAIN, NAN, false}, Thrust{THGROUP_RETRO, 0.01, false},
                      Thrust{THGROUP_RETRO, 0.011, true}, Thrust{THGROUP_ATT_UP, 0.02, true},
                      Thrust{THGROUP_ATT_DOWN, 0.02, true}, Thrust{THGROUP_ATT_LEFT, 0.02, true},
                      Thrust{THGROUP_ATT_RIGHT, 0.02, true}, Thrust{THGROUP_ATT_FORWARD, 0.02, true},
                      Thrust{THGROUP_ATT_BACK, 0.011, true}, Thrust{THGROUP_ATT_BACK, 0.01, false},
                      Thrust{THGROUP_HOVER, 1.0, false}, Thrust{THGROUP_ATT_PITCHUP, 1.0, false},
                      Thrust{THGROUP_ATT_BANKRIGHT, 1.0, false}));

// The longest names a receiver reads (a vessel of 79 characters, a class of 255) and a place far out make a
// state line of some 540 bytes, beyond IRC's 512, for which a server drops the client: nothing is sent, and
// the connection stays.
TEST_F(SenderTest, StateLineBeyondIrcsLimitIsNotSent) {
    OBJHANDLE odd = AddShip(std::string(79, 'o'), {-1.5e12, -1.5e12, -1.5e12}, std::string(255, 'k'));
    OpenAndJoin();
    flotilla::SetTrackedVessel(oapiGetVesselInterface(odd));
    size_t mark = Mark();
    EXPECT_TRUE(SendOnce().empty());
    EXPECT_TRUE(flotilla::connected);
    // rfind at position 0 tests the prefix, so no console row may begin with "Sent:".
    for (const Row& r : RowsSince(mark)) EXPECT_NE(r.text.rfind("Sent:", 0), 0u) << r.text;
}

TEST_F(SenderTest, NoTrackedVesselIsNotThrusting) { EXPECT_FALSE(flotilla::IsThrusting()); }

}  // namespace
}  // namespace teltest
