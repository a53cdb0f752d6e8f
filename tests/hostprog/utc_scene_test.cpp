// tests/hostprog/utc_scene_test.cpp — scenes placed by UTC: the arithmetic, and two real hosts started 20 s apart
// on the built-in scene that find GL-01 at the same place at the same wall time.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "host_fixture.h"
#include "hostprog/scene.h"
#include "hostprog/vec3.h"
#include "sim/sim.h"

namespace hosttest {
namespace {

using namespace hostprog;

constexpr double kLeo = 6771000;

double Period() { return 2 * M_PI * std::sqrt(kLeo * kLeo * kLeo / sim::BodyMu(sim::Body("Earth"))); }

ScenarioVessel Vessel(const std::string& name, VECTOR3 pos, VECTOR3 vel, bool landed = false) {
    ScenarioVessel v;
    v.vessel.name = name;
    v.vessel.pos = pos;
    v.vessel.vel = vel;
    v.vessel.landed = landed;
    return v;
}

TEST(UtcScene, VesselsInOrbitAreMovedFromTheEpochToTheTime) {
    const double v = std::sqrt(sim::BodyMu(sim::Body("Earth")) / kLeo);
    Scenario s;
    s.utc = true;
    s.epoch = 1000;
    s.vessels = {Vessel("Orbiting", {kLeo, 0, 0}, {0, v, 0}), Vessel("Landed", {6371000, 0, 0}, {0, 0, 0}, true),
                 Vessel("Escaping", {kLeo, 0, 0}, {0, 2 * v, 0})};
    Scenario later = AtUtc(s, 1000 + 1000 * Period() + Period() / 4);  // a thousand turns and a quarter on
    EXPECT_LT(Norm(later.vessels[0].vessel.pos - VECTOR3{0, kLeo, 0}), 1.0);
    EXPECT_LT(Norm(later.vessels[0].vessel.vel - VECTOR3{-v, 0, 0}), 1e-3);
    EXPECT_EQ(later.vessels[1].vessel.pos.x, 6371000) << "a landed vessel stays where it is";
    EXPECT_EQ(later.vessels[2].vessel.pos.x, kLeo) << "no orbit to move along";
    Scenario before = AtUtc(s, 1000 - Period() / 2);
    EXPECT_LT(Norm(before.vessels[0].vessel.pos - VECTOR3{-kLeo, 0, 0}), 1.0) << "before the epoch too";

    s.utc = false;
    EXPECT_EQ(AtUtc(s, 5000).vessels[0].vessel.pos.x, kLeo) << "without an EPOCH: as written";

    // The built-in scene: at (r, 0, 0) at 1970-01-01 00:00 UTC and every whole turn after.
    Scenario def = DefaultScenario();
    ASSERT_TRUE(def.utc);
    EXPECT_LT(Norm(AtUtc(def, 300000 * Period()).vessels[0].vessel.pos - VECTOR3{kLeo, 0, 0}), 50.0);
}

double Number(const std::string& json, const std::string& key, int index) {
    size_t p = json.find("\"" + key + "\":[");
    if (p == std::string::npos) return NAN;
    p = json.find('[', p) + 1;
    for (int i = 0; i < index; ++i) p = json.find(',', p) + 1;
    return std::strtod(json.c_str() + p, nullptr);
}

// Two users start the built-in scene 20 s apart, each in real time: asked at the same moment, their GL-01s
// are in the same place (a frame of 1/60 s is about 130 m at orbital speed).
TEST_F(HostTest, HostsStartedTwentySecondsApartAgreeByWallTime) {
    WriteSettings("Ace");
    testsupport::TempDir other;
    other.Write("netMFD.ini", Read("netMFD.ini"));
    testsupport::ChildProcess first({HostBinary(), "--headless", "--script", "-"}, Dir());
    ASSERT_TRUE(first.Started());
    std::this_thread::sleep_for(std::chrono::seconds(20));
    testsupport::ChildProcess second({HostBinary(), "--headless", "--script", "-"}, other.path());
    ASSERT_TRUE(second.Started());
    std::string line;
    ASSERT_TRUE(second.Write("state\n") && second.ReadLine(line)) << "the second host runs";
    ASSERT_TRUE(first.Write("state\n") && second.Write("state\n"));
    std::string a, b;
    ASSERT_TRUE(first.ReadLine(a));
    ASSERT_TRUE(second.ReadLine(b));
    VECTOR3 pa{Number(a, "pos", 0), Number(a, "pos", 1), Number(a, "pos", 2)};
    VECTOR3 pb{Number(b, "pos", 0), Number(b, "pos", 1), Number(b, "pos", 2)};
    double apart = Norm(pa - pb);
    std::printf("GL-01 of the two hosts, started 20 s apart: %.0f m apart\n", apart);
    RecordProperty("apart_m", std::to_string(apart));
    EXPECT_LT(apart, 1000) << a << "\n" << b;
    EXPECT_NEAR(Norm(pa), kLeo, 100) << "on the 400 km orbit: " << a;
    first.Write("quit\n");
    second.Write("quit\n");
    EXPECT_EQ(first.Wait().exitCode, 0);
    EXPECT_EQ(second.Wait().exitCode, 0);
}

}  // namespace
}  // namespace hosttest
