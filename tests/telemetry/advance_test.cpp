// tests/telemetry/advance_test.cpp — received states brought forward by their age: the stamp's arithmetic, the
// flight along the orbit, where a copy lands in the scene, and the moment the sender's stamp describes.
#include <cmath>
#include <regex>
#include <thread>

#include "irc/irc.h"
#include "platform/clock.h"
#include "telemetry/advance.h"
#include "telemetry/sender.h"
#include "telemetry_fixture.h"

namespace teltest {
namespace {

constexpr double kMu = 3.986004418e14;  // Earth, as the simulated host has it (G times its mass)
const double kLeo = kHome.x;
const double kSpeed = std::sqrt(kMu / kLeo);
const double kRate = kSpeed / kLeo;  // rad/s

double Len(VECTOR3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
VECTOR3 Minus(VECTOR3 a, VECTOR3 b) { return VECTOR3{a.x - b.x, a.y - b.y, a.z - b.z}; }
// The point of the circular 400 km orbit in the x-y plane at angle a (rad), and its velocity.
VECTOR3 OnOrbit(double a) { return VECTOR3{kLeo * std::cos(a), kLeo * std::sin(a), 0}; }
VECTOR3 AlongOrbit(double a) { return VECTOR3{-kSpeed * std::sin(a), kSpeed * std::cos(a), 0}; }

struct AgeCase {
    const char* name;
    int stamp, now;
    long long age;
    bool plausible;
};

TEST(StampAge, WrapsAtTwentyOneBitSecondsAndIsBelievedOnlyInItsRange) {
    const int last = 2097151999;  // 999 ms into the last second before the wrap
    const AgeCase cases[] = {
        {"fresh", 5000, 5080, 80, true},
        {"ten seconds", 1000, 11000, 10000, true},
        {"just over ten seconds", 1000, 11001, 10001, false},
        {"across the wrap", last, 79, 80, true},
        {"clock jitter", 5080, 5000, -80, true},
        {"clock ahead", 6000, 5000, -1000, false},
        {"half a turn", 0, 1048576000, 1048576000, false},
        {"earlier release's test stamp", 123456, 900000000, 899876544, false},
    };
    for (const AgeCase& c : cases) {
        EXPECT_EQ(flotilla::StampAgeMs(c.stamp, c.now), c.age) << c.name;
        EXPECT_EQ(flotilla::PlausibleAge(c.age), c.plausible) << c.name;
    }
}

TEST(FlyAlongOrbit, FollowsCircularAndEccentricOrbitsBothWays) {
    // A quarter of a circular orbit, and ten seconds of it: to the millimetre.
    for (double dt : {10.0, 0.5 * M_PI / kRate, -3.0}) {
        VECTOR3 p = OnOrbit(0), v = AlongOrbit(0);
        ASSERT_TRUE(flotilla::FlyAlongOrbit(kMu, p, v, dt)) << dt;
        EXPECT_LT(Len(Minus(p, OnOrbit(kRate * dt))), 1e-3) << dt;
        EXPECT_LT(Len(Minus(v, AlongOrbit(kRate * dt))), 1e-6) << dt;
    }
    // Eccentric and hyperbolic: there and back again lands where it started; energy is kept.
    for (double speed : {0.8 * kSpeed, 1.2 * kSpeed, 1.6 * kSpeed, 0.0}) {
        VECTOR3 p{kLeo, 1000, 2000}, v{300, speed, 50};
        const double energy = (v.x * v.x + v.y * v.y + v.z * v.z) / 2 - kMu / Len(p);
        VECTOR3 q = p, w = v;
        ASSERT_TRUE(flotilla::FlyAlongOrbit(kMu, q, w, 8.0)) << speed;
        EXPECT_NEAR((w.x * w.x + w.y * w.y + w.z * w.z) / 2 - kMu / Len(q), energy, 1e-6 * std::fabs(energy));
        ASSERT_TRUE(flotilla::FlyAlongOrbit(kMu, q, w, -8.0));
        EXPECT_LT(Len(Minus(q, p)), 1e-3) << speed;
    }
    // Ten seconds of free fall from rest: half g t squared, to a centimetre.
    VECTOR3 p{kLeo, 0, 0}, v{0, 0, 0};
    ASSERT_TRUE(flotilla::FlyAlongOrbit(kMu, p, v, 10.0));
    EXPECT_NEAR(kLeo - p.x, 0.5 * kMu / (kLeo * kLeo) * 100.0, 0.01);

    VECTOR3 centre{0, 0, 0}, none{1, 1, 1}, far = OnOrbit(0), fv = AlongOrbit(0);
    EXPECT_FALSE(flotilla::FlyAlongOrbit(kMu, centre, none, 1.0)) << "no orbit from the body's centre";
    EXPECT_FALSE(flotilla::FlyAlongOrbit(0.0, far, fv, 1.0)) << "no gravity";
    EXPECT_EQ(far.x, kLeo);
}

TEST(StateMoment, InsideAFrameOneStepBeforeItsClockReadingBetweenFramesTheReadingItself) {
    flotilla::ResetAdvance();
    long long before = flotilla::WallClockMs();
    flotilla::FrameBegins(0.05);
    long long inside = flotilla::StateMomentMs();
    flotilla::FrameEnds();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    long long after = flotilla::StateMomentMs();
    EXPECT_GE(inside, before - 50);
    EXPECT_LE(inside, before - 50 + 20);
    EXPECT_EQ(after, inside + 50) << "between frames: the frame's reading, not the clock now";
    flotilla::ResetAdvance();
}

class AdvanceTest : public TelemetryTest {
protected:
    void SetUpFiles() override { TelemetryTest::SetUpFiles(); }
    void SetUp() override {
        TelemetryTest::SetUp();
        // alice on the circular orbit, her vessel flying.
        sim::SetMotion(false);
        VESSELSTATUS s = StateOf("AliceShip");
        s.velocity = AlongOrbit(0);
        oapiGetVesselInterface(own_)->DefSetState(&s);
        OpenAndJoin();
        Settle();
    }
    // A stamp of the moment ageMs before the moment the scene's states describe between frames.
    static int StampAged(long long ageMs) { return flotilla::SendStamp(flotilla::StateMomentMs() - ageMs); }
    static std::string WithStamp(std::string text, int stamp) {
        return std::regex_replace(text, std::regex(" 123456 "), " " + std::to_string(stamp) + " ");
    }
    static std::string AbsAt(VECTOR3 pos, VECTOR3 vel, int stamp) {
        std::string t = Abs(pos);
        t = std::regex_replace(t, std::regex("1\\.000000 2\\.000000 3\\.000000"), Vec(vel));
        return WithStamp(t, stamp);
    }
};

// bob's state, two seconds old, is flown on by two seconds: 15 km along the orbit.
TEST_F(AdvanceTest, AbsoluteStateIsFlownOnByItsAge) {
    const double back = 0.01;  // rad, 68 km behind alice
    flotilla::HandleTelemetry(AbsAt(OnOrbit(-back), AlongOrbit(-back), StampAged(2000)).c_str(), "bob");
    VESSELSTATUS bob = StateOf("bob");
    double slack = 20 * kSpeed / 1000;  // the milliseconds between taking the stamp and applying it
    EXPECT_LT(Len(Minus(bob.position, OnOrbit(-back + 2.0 * kRate))), slack);
    EXPECT_NEAR(Len(bob.position), kLeo, 1.0) << "along the orbit, not along a straight line";
}

// A stamp that no clock of a user could have written now is applied as it came.
TEST_F(AdvanceTest, ImplausibleStampPlacesTheStateAsSent) {
    for (long long age : {-5000LL, 10500LL, 600000LL}) {
        flotilla::HandleTelemetry(AbsAt(OnOrbit(-0.01), AlongOrbit(-0.01), StampAged(age)).c_str(), "bob");
        EXPECT_LT(Len(Minus(StateOf("bob").position, OnOrbit(-0.01))), 1e-3) << age;
        Settle();
    }
}

// bob's clock disagrees with ours (his stamp is ten minutes off): half the round trip of our last ping to him
// stands in for the age of his state.
TEST_F(AdvanceTest, ClocksThatDisagreeFallBackOnHalfThePingRoundTrip) {
    flotilla::NotePeerRoundTrip("bob", 0.8);
    flotilla::HandleTelemetry(AbsAt(OnOrbit(-0.01), AlongOrbit(-0.01), StampAged(600000)).c_str(), "bob");
    EXPECT_LT(Len(Minus(StateOf("bob").position, OnOrbit(-0.01 + 0.4 * kRate))), 1e-3);
    Settle();
    flotilla::ForgetPeerRoundTrip("bob");
    flotilla::HandleTelemetry(AbsAt(OnOrbit(-0.02), AlongOrbit(-0.02), StampAged(600000)).c_str(), "bob");
    EXPECT_LT(Len(Minus(StateOf("bob").position, OnOrbit(-0.02))), 1e-3) << "no round trip known: as it came";
}

// The round trip is measured by the peer ping: from our CTCP PING to bob until his answer comes back.
TEST_F(AdvanceTest, PingAnswerMeasuresTheRoundTrip) {
    flotilla::HandleTelemetry(AbsAt(OnOrbit(-0.01), AlongOrbit(-0.01), StampAged(0)).c_str(), "bob");
    Settle();
    server_.ClearReceived();
    flotilla::PingPeers();
    ASSERT_EQ(WireWith("PRIVMSG bob :\x01PING ", 1).size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    server_.Send(":bob!b@h NOTICE alice :\x01PING 1\x01\r\n");
    sim::Advance(0.3);
    flotilla::HandleTelemetry(AbsAt(OnOrbit(-0.01), AlongOrbit(-0.01), StampAged(600000)).c_str(), "bob");
    double along = Len(Minus(StateOf("bob").position, OnOrbit(-0.01))) / kSpeed;  // seconds flown on
    EXPECT_GT(along, 0.2) << "half of at least 0.4 s";
    EXPECT_LT(along, 0.5);
}

// bob's relative message: 5 km behind alice along the orbit, two seconds ago. Placed against alice's vessel as it
// stands now, it is 5 km behind her now, on the orbit.
TEST_F(AdvanceTest, RelativeOffsetKeepsItsMeaningOverTheAge) {
    flotilla::HandleTelemetry(AbsAt(OnOrbit(-0.01), AlongOrbit(-0.01), StampAged(0)).c_str(), "bob");
    Settle();
    const double behind = 5000.0 / kLeo, age = 2.0;
    // What bob measured two seconds ago: alice was then age earlier on her orbit.
    VECTOR3 aliceThen = OnOrbit(-age * kRate), bobThen = OnOrbit(-age * kRate - behind);
    VECTOR3 d = Minus(bobThen, aliceThen), dv = Minus(AlongOrbit(-age * kRate - behind), AlongOrbit(-age * kRate));
    std::string rel = Rel("alice", d);
    rel = std::regex_replace(rel, std::regex("0\\.500000 0\\.500000 0\\.500000"), Vec(dv));
    flotilla::HandleTelemetry(WithStamp(rel, StampAged(2000)).c_str(), "bob");
    VESSELSTATUS bob = StateOf("bob");
    EXPECT_LT(Len(Minus(bob.position, OnOrbit(-behind))), 20 * kSpeed / 1000 + 1.0);
    EXPECT_NEAR(Len(bob.position), kLeo, 1.0);
}

// A key pressed between frames sends the last frame's state: its stamp is that frame's moment, however long ago
// the key came.
TEST_F(AdvanceTest, SendStampIsTheMomentOfTheStateNotOfTheSend) {
    sim::Advance(2.0);
    long long frameMoment = flotilla::StateMomentMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server_.ClearReceived();
    flotilla::SendTelemetry();
    std::vector<std::string> lines = WireWith("PRIVMSG #telemetry :!", 1);
    ASSERT_EQ(lines.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[0], m, std::regex(" (\\d+) deltaglider ")));
    EXPECT_EQ(std::stoi(m[1]), flotilla::SendStamp(frameMoment));
    EXPECT_GE(flotilla::StampAgeMs(std::stoi(m[1]), flotilla::SendStamp(flotilla::WallClockMs())), 300);
}

}  // namespace
}  // namespace teltest
