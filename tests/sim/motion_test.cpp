// tests/sim/motion_test.cpp — vessels moving under gravity and thrust, docked groups, landed vessels.
#include <cmath>
#include <cstdio>

#include "sim_fixture.h"

namespace {

// Straight-line distance between two points, using the three-argument std::hypot.
double Dist(VECTOR3 a, VECTOR3 b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Far out from the Moon, gravity (5e-8 m/s^2) is far below what these tests measure.
constexpr VECTOR3 kDeepSpace{1e10, 0, 0};

}  // namespace

// A circular orbit 400 km above Earth at 51.6° inclination, with speed sqrt(mu/r), is flown for
// ten periods. The test checks that the vessel returns to within 10 m of its start and that its
// radius, sampled along the way, never varies by 10 m or more.
TEST_F(SimTest, CircularOrbitReturnsToItsStartAfterTenPeriods) {
    const double mu = sim::BodyMu(sim::Body("Earth"));
    const double r = sim::BodyRadius(sim::Body("Earth")) + 400e3;
    const double v = std::sqrt(mu / r), incl = 51.6 * M_PI / 180.0;
    sim::NewVessel vessel;
    vessel.name = "ISS";
    vessel.pos = {r, 0, 0};
    vessel.vel = {0, v * std::cos(incl), v * std::sin(incl)};
    OBJHANDLE h = sim::AddVessel(vessel);
    sim::SetMotion(true);

    // One period is 2π·sqrt(r³/mu). The frame count assumes 1/60 s frames and rounds down, and
    // extrapolation after the loop covers the remainder.
    const double span = 10 * 2 * M_PI * std::sqrt(r * r * r / mu);
    const long frames = static_cast<long>(std::floor(span * 60.0));
    double minR = r, maxR = r;
    for (long i = 0; i < frames; ++i) {
        sim::Frame();
        // Sample the radius every 600 frames, which is about every 10 s of flight.
        if (i % 600 == 0) {
            double now = Dist(sim::Status(h).position, {0, 0, 0});
            minR = std::min(minR, now);
            maxR = std::max(maxR, now);
        }
    }
    // The last fraction of a frame, extrapolated.
    VESSELSTATUS s = sim::Status(h);
    // tau is the time still missing, including what the floor above dropped and what the 0.01 s
    // start-up frames left short. k·position is the gravitational acceleration at the last state,
    // so the next line takes one second-order Taylor step.
    double tau = span - sim::Now(), k = -mu / std::pow(Dist(s.position, {0, 0, 0}), 3);
    VECTOR3 end{s.position.x + s.velocity.x * tau + 0.5 * k * s.position.x * tau * tau,
                s.position.y + s.velocity.y * tau + 0.5 * k * s.position.y * tau * tau,
                s.position.z + s.velocity.z * tau + 0.5 * k * s.position.z * tau * tau};
    // The end point is compared with the requested start position, not the first simulated one.
    double miss = Dist(end, vessel.pos);
    std::printf("orbit: %ld frames, miss after ten periods %.4f m, radius within [%.3f, %.3f] m of start\n", frames, miss,
                minR - r, maxR - r);
    EXPECT_LT(miss, 10.0);
    EXPECT_LT(maxR - minR, 10.0);
}

// Each case puts a fresh vessel far from the Moon, sets one thruster group's level, and runs
// exactly 2 s. With constant acceleration a, velocity becomes a·2 and displacement a·2²/2, so both
// are 2a. Orientation (x, y, z) angles turn the body axes: a quarter turn about y sends the
// forward axis to +x, a quarter turn about x sends it to −y, and a roll leaves it alone. Hover and
// pitch-up give no linear acceleration here.
TEST_F(SimTest, ThrustPushesAlongTheRotatedBodyAxis) {
    struct Case {
        THGROUP_TYPE group;
        double level;
        VECTOR3 ori;
        VECTOR3 accel;  // expected, m/s^2
    };
    // A quarter turn, in radians.
    const double h = M_PI / 2;
    const Case cases[] = {
        {THGROUP_MAIN, 1.0, {0, 0, 0}, {0, 0, 20}},
        {THGROUP_MAIN, 0.5, {0, 0, 0}, {0, 0, 10}},
        {THGROUP_RETRO, 1.0, {0, 0, 0}, {0, 0, -10}},
        {THGROUP_MAIN, 1.0, {0, h, 0}, {20, 0, 0}},
        {THGROUP_MAIN, 1.0, {h, 0, 0}, {0, -20, 0}},
        {THGROUP_MAIN, 1.0, {0, 0, h}, {0, 0, 20}},  // a roll leaves the forward axis alone
        {THGROUP_ATT_RIGHT, 1.0, {0, 0, 0}, {1, 0, 0}},
        {THGROUP_ATT_RIGHT, 1.0, {0, 0, h}, {0, 1, 0}},
        {THGROUP_ATT_LEFT, 1.0, {0, 0, 0}, {-1, 0, 0}},
        {THGROUP_ATT_UP, 1.0, {0, 0, 0}, {0, 1, 0}},
        {THGROUP_ATT_DOWN, 1.0, {0, 0, 0}, {0, -1, 0}},
        {THGROUP_ATT_FORWARD, 1.0, {0, 0, 0}, {0, 0, 1}},
        {THGROUP_ATT_BACK, 1.0, {0, 0, 0}, {0, 0, -1}},
        {THGROUP_HOVER, 1.0, {0, 0, 0}, {0, 0, 0}},
        {THGROUP_ATT_PITCHUP, 1.0, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.group << " ori " << c.ori.x << "," << c.ori.y << "," << c.ori.z);
        // Each case starts from an empty host, so vessels and levels from the previous case cannot
        // leak in.
        sim::Reset();
        sim::NewVessel vessel;
        vessel.name = "T";
        vessel.body = "Moon";
        vessel.pos = kDeepSpace;
        vessel.ori = c.ori;
        OBJHANDLE t = sim::AddVessel(vessel);
        sim::SetThrust(t, c.group, c.level);
        sim::SetMotion(true);
        // After this, 2.0 s is exactly 120 frames of 1/60 s.
        sim::SetClock(0);  // whole frames of 1/60 s from here (no start-up frames)
        sim::Advance(2.0);
        VESSELSTATUS s = sim::Status(t);
        EXPECT_NEAR(s.velocity.x, 2 * c.accel.x, 1e-6);
        EXPECT_NEAR(s.velocity.y, 2 * c.accel.y, 1e-6);
        EXPECT_NEAR(s.velocity.z, 2 * c.accel.z, 1e-6);
        // x sits near 1e10 m, where one double step is about 2e-6 m, so rounding over 120 frames
        // needs the wider tolerance.
        EXPECT_NEAR(s.position.x - kDeepSpace.x, 2 * c.accel.x, 1e-3);  // x = a t^2 / 2
        EXPECT_NEAR(s.position.y, 2 * c.accel.y, 1e-6);
        EXPECT_NEAR(s.position.z, 2 * c.accel.z, 1e-6);
    }
}

// A tug docked to a station 12 m along x and 3 m along y fires its main engine for 100 s. Both
// vessels keep the offset and share exactly one velocity. With equal masses, the 20 m/s² thrust
// becomes 10 m/s² for the pair, so the station gains 1000 m/s along z.
TEST_F(SimTest, DockedVesselsMoveAsOne) {
    sim::NewVessel a, b;
    a.name = "Station";
    a.body = b.body = "Moon";
    a.pos = kDeepSpace;
    a.vel = {0, 7546, 0};
    b.name = "Tug";
    b.pos = {kDeepSpace.x + 12, 3, 0};
    b.vel = {50, 0, 0};  // its own velocity is dropped once docked
    OBJHANDLE ha = sim::AddVessel(a), hb = sim::AddVessel(b);
    // The Dock argument order here is tug, port 0, station, port 0.
    ASSERT_TRUE(sim::Dock(hb, 0, ha, 0));  // the younger vessel initiates: the older one still leads
    sim::SetThrust(hb, THGROUP_MAIN, 1.0);
    sim::SetMotion(true);
    sim::SetClock(0);  // whole frames of 1/60 s from here (no start-up frames)
    sim::Advance(100.0);
    VESSELSTATUS sa = sim::Status(ha), sb = sim::Status(hb);
    EXPECT_NEAR(sb.position.x - sa.position.x, 12.0, 1e-6);
    EXPECT_NEAR(sb.position.y - sa.position.y, 3.0, 1e-6);
    // These are exact comparisons: a docked group carries one shared velocity, not two nearly
    // equal ones.
    EXPECT_EQ(sb.velocity.x, sa.velocity.x);
    EXPECT_EQ(sb.velocity.y, sa.velocity.y);
    EXPECT_EQ(sb.velocity.z, sa.velocity.z);
    // The tug's thrust is shared by both (equal masses): +z at 10 m/s^2 for 100 s.
    EXPECT_NEAR(sa.velocity.z, 1000.0, 1e-3);

    // Once free, each goes its own way.
    sim::Undock(ha, 0);
    // Alone, the tug accelerates at 20 m/s² and the station not at all, so 10 s opens a gap of 200
    // m/s. The limit of 199 leaves 1 m/s for the frame boundaries.
    sim::Advance(10.0);
    EXPECT_GT(sim::Status(hb).velocity.z - sim::Status(ha).velocity.z, 199.0);
}

// A landed pad at full main thrust stays put. A crew vessel docked to it is held at R+5 with its
// 300 m/s removed. A rock released 100 m up falls and lands. A new state set through DefSetState
// then takes the rock out of the landed state.
TEST_F(SimTest, LandedVesselsRestAndFallingOnesLand) {
    const double R = sim::BodyRadius(sim::Body("Earth"));
    sim::NewVessel pad, rock, crew;
    pad.name = "Pad";
    pad.pos = {R, 0, 0};
    pad.landed = true;
    rock.name = "Rock";
    rock.pos = {0, R + 100, 0};
    crew.name = "Crew";
    crew.pos = {R + 5, 0, 0};
    crew.vel = {0, 300, 0};
    OBJHANDLE hp = sim::AddVessel(pad), hr = sim::AddVessel(rock), hc = sim::AddVessel(crew);
    ASSERT_TRUE(sim::Dock(hc, 0, hp, 0));
    sim::SetThrust(hp, THGROUP_MAIN, 1.0);
    sim::SetMotion(true);
    sim::Advance(10.0);

    VESSELSTATUS sp = sim::Status(hp), sc = sim::Status(hc), sr = sim::Status(hr);
    // The pad's state is compared exactly: a landed vessel is not moved even with its engine at
    // full.
    EXPECT_EQ(sp.position.x, R);
    EXPECT_EQ(sp.velocity.x, 0.0);
    EXPECT_EQ(sp.flightStatus, 1);
    EXPECT_EQ(sc.position.x, R + 5);  // docked to a landed vessel: held in place
    EXPECT_EQ(sc.velocity.y, 0.0);
    EXPECT_EQ(sr.flightStatus, 1);  // fell 100 m and landed
    // After landing, the rock rests above the nominal radius, not at it.
    EXPECT_GT(sr.position.y, R);
    EXPECT_EQ(sr.velocity.y, 0.0);
    EXPECT_TRUE(oapiGetVesselInterface(hr)->GroundContact());

    // A new state lifts it off, and it moves on from there.
    VESSELSTATUS up = sr;
    // The new state is 1000 m up, climbing at 100 m/s.
    up.position = {0, R + 1000, 0};
    up.velocity = {0, 100, 0};
    oapiGetVesselInterface(hr)->DefSetState(&up);
    sim::Frame();
    // One frame of 1/60 s at 100 m/s moves about 1.67 m, so passing R+1001 shows the vessel is
    // flying freely again.
    EXPECT_GT(sim::Status(hr).position.y, R + 1001);
    EXPECT_EQ(sim::Status(hr).flightStatus, 0);
}

// The callbacks are lambdas without captures, so the handle and the two readings live in static
// variables. At 60 m/s one 1/60 s frame moves 1 m: preStep still sees the old x and postStep sees
// the new one. With motion off, both see the unchanged x.
TEST_F(SimTest, PreStepSeesTheStatesBeforeTheFrameAndPostStepAfter) {
    static OBJHANDLE v;
    static double preX, postX;
    sim::NewVessel vessel;
    vessel.name = "Mover";
    vessel.body = "Moon";
    vessel.pos = kDeepSpace;
    vessel.vel = {60, 0, 0};
    v = sim::AddVessel(vessel);
    sim::SetMotion(true);
    // After this, every frame is exactly 1/60 s, which makes the 1 m step exact.
    sim::SetClock(0);  // past the start-up frames: 1/60 s each
    sim::Callbacks cb;
    cb.preStep = [](double, double, double) { preX = sim::Status(v).position.x; };
    cb.postStep = [](double, double, double) { postX = sim::Status(v).position.x; };
    sim::SetCallbacks(cb);
    sim::Frame();
    EXPECT_NEAR(preX - kDeepSpace.x, 0.0, 1e-6);
    EXPECT_NEAR(postX - kDeepSpace.x, 1.0, 1e-6);
    sim::SetMotion(false);
    // The callbacks still run while motion is off; only the states stop changing.
    sim::Frame();
    EXPECT_NEAR(preX - kDeepSpace.x, 1.0, 1e-6);
    EXPECT_NEAR(postX - kDeepSpace.x, 1.0, 1e-6);
}
