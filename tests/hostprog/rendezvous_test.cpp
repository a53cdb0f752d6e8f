// tests/hostprog/rendezvous_test.cpp — rendezvous and docking on the simulated host: orbit arithmetic checked
// against the host's own motion, the panel as the user reads it, thrust keys in the orbit frame, the smoothed
// closing speed, the docking limits, and a pilot that flies from 5 km to docked reading only the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hostprog/flight_controls.h"
#include "hostprog/orbit.h"
#include "hostprog/rendezvous.h"
#include "hostprog/rendezvous_panel.h"
#include "hostprog/vec3.h"
#include "sim/sim.h"

namespace hosttest {
namespace {

using namespace hostprog;

constexpr double kLeo = 6771000;  // 400 km above Earth's mean radius

double Mu() { return sim::BodyMu(sim::Body("Earth")); }
double CircularSpeed() { return std::sqrt(Mu() / kLeo); }

// The point on the 400 km circular orbit `behind` metres (chord) behind (x = kLeo, y = 0), and its velocity.
void OrbitPoint(double behind, VECTOR3& pos, VECTOR3& vel) {
    double a = -2 * std::atan2(behind / 2, std::sqrt(kLeo * kLeo - behind * behind / 4));
    double v = CircularSpeed();
    pos = {kLeo * std::cos(a), kLeo * std::sin(a), 0};
    vel = {-v * std::sin(a), v * std::cos(a), 0};
}

class RendezvousTest : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    // An empty scene whose vessels move; and a view that starts afresh.
    void Fresh() {
        sim::Reset();
        sim::SetVirtualClock(true);
        sim::SetMotion(true);
        sim::SetClock(0);  // whole frames of 1/60 s, as the tests below count them
        controls_ = FlightControls();
        rendezvous_ = Rendezvous();
    }
    void TearDown() override { sim::Reset(); }
    OBJHANDLE Add(const std::string& name, VECTOR3 pos, VECTOR3 vel) {
        sim::NewVessel v;
        v.name = name;
        v.pos = pos;
        v.vel = vel;
        return sim::AddVessel(v);
    }
    OBJHANDLE AddBehind(const std::string& name, double behind) {
        VECTOR3 p, v;
        OrbitPoint(behind, p, v);
        return Add(name, p, v);
    }
    // Frames as the flight view runs them: the host's step, then pulses and attitude hold.
    void Fly(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) {
            sim::Frame();
            controls_.Update();
            rendezvous_.Frame(remote_);
        }
    }
    FlightControls controls_;
    Rendezvous rendezvous_;
    RemoteCopies remote_;
};

// ---- orbit arithmetic ---------------------------------------------------------------------------------------

TEST(Orbit, AttitudeAnglesTurnTheBodyAxesOntoTheGivenFrame) {
    const double s = std::sqrt(0.5);
    const struct {
        VECTOR3 right, up, forward;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},     // as it is
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},     // the orbit frame at (r, 0, 0) going +y: normal z, radial x, along y
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},    // forward along +x: the +-90 degree case of the middle angle
        {{s, s, 0}, {-s, s, 0}, {0, 0, 1}},    // a turn about z alone
        {{0.36, 0.48, -0.8}, {-0.8, 0.6, 0}, {0.48, 0.64, 0.6}},  // a general one
    };
    for (const auto& c : cases) {
        VECTOR3 o = AnglesFor(c.right, c.up, c.forward);
        const VECTOR3 axes[3] = {c.right, c.up, c.forward}, body[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i) {
            VECTOR3 t = Turn(body[i], o);
            EXPECT_NEAR(Norm(t - axes[i]), 0, 1e-9) << "axis " << i << " of case with forward " << c.forward.x << ","
                                                      << c.forward.y << "," << c.forward.z;
        }
    }
}

TEST_F(RendezvousTest, PropagationAgreesWithTheHostsOwnMotion) {
    const struct {
        VECTOR3 pos, vel;
    } orbits[] = {
        {{kLeo, 0, 0}, {0, CircularSpeed(), 0}},                      // circular
        {{kLeo, 0, 0}, {0, CircularSpeed() * 1.05, 300}},             // elliptic and inclined
        {{0, -7.0e6, 1.0e6}, {7400, 300, -900}},                      // somewhere else on another one
    };
    for (const auto& o : orbits) {
        Fresh();
        OBJHANDLE h = Add("A", o.pos, o.vel);
        sim::Advance(1200);
        VECTOR3 p = o.pos, v = o.vel;
        ASSERT_TRUE(Propagate(Mu(), 6.371e6, p, v, 1200));
        VESSELSTATUS s = sim::Status(h);
        EXPECT_LT(Norm(p - s.position), 5.0) << o.pos.x << " " << o.vel.y;
        EXPECT_LT(Norm(v - s.velocity), 0.01);
        // Back again, and a whole number of turns later: the same state.
        ASSERT_TRUE(Propagate(Mu(), 6.371e6, p, v, -1200));
        EXPECT_LT(Norm(p - o.pos), 1e-3);
    }
    VECTOR3 p{kLeo, 0, 0}, v{0, CircularSpeed(), 0};
    const double period = 2 * M_PI * std::sqrt(kLeo * kLeo * kLeo / Mu());
    ASSERT_TRUE(Propagate(Mu(), 6.371e6, p, v, 1.7e9 - std::fmod(1.7e9, period) + period / 4));
    EXPECT_LT(Norm(p - VECTOR3{0, kLeo, 0}), 1.0) << "fifty years of whole turns, then a quarter";

    const struct {
        VECTOR3 pos, vel;
        const char* why;
    } refused[] = {
        {{kLeo, 0, 0}, {0, CircularSpeed() * 1.5, 0}, "escaping"},
        {{kLeo, 0, 0}, {0, 1000, 0}, "falls into the ground"},
        {{0, 0, 0}, {0, 0, 0}, "no position"},
    };
    for (const auto& r : refused) {
        VECTOR3 rp = r.pos, rv = r.vel;
        EXPECT_FALSE(Propagate(Mu(), 6.371e6, rp, rv, 100)) << r.why;
        EXPECT_EQ(rp.x, r.pos.x) << r.why;
    }
}

// The panel's relative motion predicts where the host will move the two vessels when nothing fires.
TEST_F(RendezvousTest, CoastingPredictionFollowsTheHost) {
    OBJHANDLE target = AddBehind("T", 0);
    VECTOR3 p, v;
    OrbitPoint(3000, p, v);  // 3 km behind, a little lower and faster
    OBJHANDLE chaser = Add("C", p + VECTOR3{-200, 0, 50}, v + VECTOR3{0.3, 1.5, 0.1});
    RelativeState s;
    ASSERT_TRUE(RelativeTo(sim::Status(target), sim::Status(chaser), s));
    for (double t : {300.0, 900.0, 1800.0}) {
        VECTOR3 predicted, pv;
        Coast(s, t, predicted, pv);
        sim::Advance(t - sim::Now());
        RelativeState now;
        ASSERT_TRUE(RelativeTo(sim::Status(target), sim::Status(chaser), now));
        EXPECT_LT(Norm(predicted - now.pos), 0.01 * Norm(now.pos) + 5) << "after " << t << " s";
        EXPECT_LT(Norm(pv - now.vel), 0.05) << "after " << t << " s";
    }
    // The closest approach the panel shows is the least distance the host then gives.
    Fresh();
    target = AddBehind("T", 0);
    chaser = Add("C", p, v);
    VESSELSTATUS ts = sim::Status(target), cs = sim::Status(chaser);
    cs.velocity = cs.velocity + FrameOf(cs.position, cs.velocity).along * 4.0;  // 4 m/s faster along the orbit
    sim::SetStatus(chaser, cs);
    ASSERT_TRUE(RelativeTo(ts, sim::Status(chaser), s));
    Approach a = ClosestApproach(s);
    double least = INFINITY, when = 0;
    for (int i = 0; i < 3000; ++i) {
        sim::Advance(1);
        RelativeState now;
        RelativeTo(sim::Status(target), sim::Status(chaser), now);
        if (now.range < least) {
            least = now.range;
            when = sim::Now();
        }
    }
    EXPECT_NEAR(a.time, when, 20);
    EXPECT_NEAR(a.distance, least, 0.02 * least + 5);
}

// ---- the panel -----------------------------------------------------------------------------------------------

TEST_F(RendezvousTest, PanelShowsTheFocusVesselInTheTargetsOrbitFrame) {
    AddBehind("GL-01", 0);
    AddBehind("Wingman", 5000);
    Fly(1.0 / 60);
    RendezvousInfo info = rendezvous_.Info();
    ASSERT_EQ(info.kind, RendezvousInfo::Kind::Ready);
    // 5 km ahead on the same circle: a little below the wingman's local horizontal, and no relative motion.
    std::vector<std::string> expected = {
        "TARGET Wingman (nearest)",
        "         RADIAL    ALONG    CROSS",
        "pos m       -1.8  +5000.0     +0.0",
        "vel m/s    +0.00    +0.00    +0.00",
        "range 5000.0 m  closing +0.00 m/s",
        "closest now (opening or steady)",
    };
    EXPECT_EQ(PanelLines(info), expected);
    for (const std::string& l : PanelLines(info)) EXPECT_LE(static_cast<int>(l.size()), kPanelCols) << l;
    for (const std::string& l : LegendLines()) EXPECT_LE(static_cast<int>(l.size()), kPanelCols) << l;

    // Ten minutes later nothing has drifted: same orbit, same gap.
    Fly(600);
    EXPECT_EQ(PanelLines(rendezvous_.Info()), expected);
}

// The plot is centred on the target: the focus vessel 100 m ahead of it and 20 m above, a third vessel far off
// on the frame's edge, and the coasting path dotted.
TEST_F(RendezvousTest, PlotPutsTheTargetInTheMiddleAndTheFocusVesselAtItsOffset) {
    sim::SetMotion(false);
    VECTOR3 p, v;
    OrbitPoint(0, p, v);
    Add("F", p + VECTOR3{20, 100, 7}, v);
    Add("T", p, v);
    Add("Far", p + VECTOR3{0, -30000, 0}, v);
    rendezvous_ = Rendezvous();
    RendezvousInfo info = rendezvous_.Info();
    ASSERT_EQ(info.target, "T");
    TargetPlot plot = PlotAroundTarget(info, SceneRows(remote_), 21, 41);  // 20 columns and 10 rows each way
    EXPECT_EQ(plot.range, 200);
    EXPECT_EQ(plot.title, " TARGET FRAME +/-200.0 m  1 col=10.0 m ");
    EXPECT_EQ(plot.footer, " up radial  right along  @ cross 7.0 m ");
    auto at = [&](PlotMark::Kind kind) {
        for (auto m = plot.marks.rbegin(); m != plot.marks.rend(); ++m)
            if (m->kind == kind) return *m;
        return PlotMark{-1, -1, ' ', kind};
    };
    EXPECT_EQ(at(PlotMark::Kind::Target).row, 10);
    EXPECT_EQ(at(PlotMark::Kind::Target).col, 20);
    EXPECT_EQ(at(PlotMark::Kind::Focus).row, 9) << "20 m up at 20 m a row";
    EXPECT_EQ(at(PlotMark::Kind::Focus).col, 30) << "100 m on at 10 m a column";
    PlotMark far = at(PlotMark::Kind::Other);
    EXPECT_EQ(far.ch, 'B');
    EXPECT_EQ(far.col, 0) << "30 km behind: on the left edge";
    EXPECT_EQ(far.row, 10);
    EXPECT_GT(std::count_if(plot.marks.begin(), plot.marks.end(),
                            [](const PlotMark& m) { return m.kind == PlotMark::Kind::Path; }),
              10);
}

TEST_F(RendezvousTest, TargetKeyCyclesThroughTheVesselsThenBackToTheNearest) {
    AddBehind("F", 0);
    AddBehind("Far", 9000);
    AddBehind("Near", 300);
    std::string status;
    EXPECT_EQ(rendezvous_.Info().target, "Near");
    const char* expected[] = {"Target: Far", "Target: Near", "Target: the nearest vessel (Near)", "Target: Far"};
    for (const char* e : expected) {
        ASSERT_TRUE(FlyKey('t', controls_, rendezvous_, status));
        EXPECT_EQ(status, e);
    }
    EXPECT_EQ(rendezvous_.Info().target, "Far");
    EXPECT_TRUE(rendezvous_.Info().chosen);
    oapiDeleteVessel(oapiGetVesselByName("Far"));
    sim::Frame();  // gone at the end of the frame
    EXPECT_EQ(rendezvous_.Info().target, "Near") << "a target that is gone gives way to the nearest";
}

// Prograde hold: each thrust key pushes along its orbit-frame direction, wherever the vessel is on its orbit.
TEST_F(RendezvousTest, ThrustKeysActInTheOrbitFrame) {
    const struct {
        int key;
        VECTOR3 direction;  // radial, along, cross
    } keys[] = {
        {'w', {0, 1, 0}}, {']', {0, -1, 0}}, {'o', {0, 1, 0}}, {'b', {0, -1, 0}},
        {'i', {1, 0, 0}}, {'k', {-1, 0, 0}}, {'l', {0, 0, 1}}, {'j', {0, 0, -1}},
    };
    for (double phase : {0.0, 2000.0}) {  // at the start, and a third of an orbit on
        for (const auto& k : keys) {
            Fresh();
            VECTOR3 p{kLeo, 0, 0}, v{0, CircularSpeed(), 0};
            Propagate(Mu(), 6.371e6, p, v, phase);
            Add("F", p, v);
            Add("Twin", p + VECTOR3{0, 0, 0}, v);
            sim::SetFocus(oapiGetVesselByName("F"));
            rendezvous_.Frame(remote_);
            std::string status;
            ASSERT_TRUE(FlyKey(k.key, controls_, rendezvous_, status));
            Fly(0.2);
            controls_.CutThrust();
            RelativeState s;
            ASSERT_TRUE(RelativeTo(sim::Status(oapiGetVesselByName("Twin")), sim::Status(oapiGetVesselByName("F")), s));
            VECTOR3 dir = s.vel * (1 / Norm(s.vel));
            EXPECT_GT(Dot(dir, k.direction), 0.999) << static_cast<char>(k.key) << " at " << phase << " s: " << s.vel.x
                                                    << " " << s.vel.y << " " << s.vel.z;
        }
    }
}

// An update that moves a copy and changes its velocity shows at once in position, but the closing speed
// moves to its new value over a second.
TEST_F(RendezvousTest, ClosingSpeedIsSmoothedOverASecond) {
    AddBehind("F", 0);
    OBJHANDLE copy = AddBehind("Copy", 200);
    Fly(2);
    EXPECT_NEAR(rendezvous_.Info().closing, 0, 0.01);
    VESSELSTATUS s = sim::Status(copy);
    OrbitFrame f = FrameOf(s.position, s.velocity);
    s.position = s.position + f.along * 110.0;  // 110 m on, and 10 m/s faster along the orbit
    s.velocity = s.velocity + f.along * 10.0;
    sim::SetStatus(copy, s);
    Fly(1.0 / 60);
    RendezvousInfo info = rendezvous_.Info();
    EXPECT_NEAR(info.rel.range, 90, 1) << "the new place shows at once";
    EXPECT_LT(info.closing, 1.0) << "one frame of sixty with the new speed";
    // The vessel list shows the target's closing speed as the panel does.
    std::vector<VesselRow> rows = SceneRows(remote_);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[1].closing, 10, 0.1) << "the raw rate, for comparison";
    EXPECT_EQ(WithSmoothedClosing(rows, info)[1].closing, info.closing);
    Fly(0.5);
    EXPECT_NEAR(rendezvous_.Info().closing, 5, 0.6) << "half way after half a second";
    Fly(0.6);
    EXPECT_NEAR(rendezvous_.Info().closing, 10, 0.05) << "all of it after a second";
}

// ---- docking ---------------------------------------------------------------------------------------------------

TEST_F(RendezvousTest, DockingNeedsTwoMetresAndLessThanHalfAMetrePerSecond) {
    const struct {
        double apart, speed;  // along the orbit; the other vessel moves away at speed
        const char* status;
    } cases[] = {
        {5.0, 0.0, "Too far: GL-02 is 5.0 m away (dock within 2 m)"},
        {2.1, 0.1, "Too far: GL-02 is 2.1 m away (dock within 2 m)"},
        {1.0, 1.0, "Too fast: 1.00 m/s relative to GL-02 (dock below 0.5 m/s)"},
        {1.5, 0.5, "Too fast: 0.50 m/s relative to GL-02 (dock below 0.5 m/s)"},
        {1.9, 0.45, "Docked GL-01 port 0 to GL-02 port 0 (1.9 m, 0.45 m/s)"},
        {0.2, 0.0, "Docked GL-01 port 0 to GL-02 port 0 (0.2 m, 0.00 m/s)"},
    };
    for (const auto& c : cases) {
        Fresh();
        sim::SetMotion(false);
        OBJHANDLE a = AddBehind("GL-01", 0);
        VECTOR3 p, v;
        OrbitPoint(0, p, v);
        OBJHANDLE b = Add("GL-02", p + VECTOR3{0, c.apart, 0}, v + VECTOR3{0, c.speed, 0});
        std::string status;
        ASSERT_TRUE(FlyKey('d', controls_, rendezvous_, status));
        EXPECT_EQ(status, c.status);
        bool docked = oapiGetVesselInterface(a)->DockingStatus(0) != 0;
        EXPECT_EQ(docked, std::string(c.status).rfind("Docked", 0) == 0) << c.status;
        EXPECT_EQ(oapiGetVesselInterface(b)->DockingStatus(0) != 0, docked);
    }
    Fresh();
    AddBehind("GL-01", 0);
    std::string status;
    FlyKey('d', controls_, rendezvous_, status);
    EXPECT_EQ(status, "No vessel to dock with");
}

// ---- a pilot who reads only the panel ---------------------------------------------------------------------------

// Reads the three numbers of a panel line ("pos m  ...", "vel m/s...").
bool Numbers(const std::vector<std::string>& lines, const std::string& head, VECTOR3& out) {
    for (const std::string& l : lines)
        if (l.rfind(head, 0) == 0)
            return std::sscanf(l.c_str() + head.size(), "%lf%lf%lf", &out.x, &out.y, &out.z) == 3;
    return false;
}

// Flies toward the target with a speed that falls with the square root of the distance (a steady braking),
// correcting the axis that is furthest off with the translation keys; a pulse is cut with x when every axis
// is close enough. It looks at the panel five times a second, as the view redraws it.
class Pilot {
public:
    // The key to press for the panel now, or 0 for none.
    int Choose(const std::vector<std::string>& panel) {
        VECTOR3 p, v;
        if (!Numbers(panel, "pos m", p) || !Numbers(panel, "vel m/s", v)) return 0;
        double d = Norm(p), speed = Norm(v);
        if (d <= 1.8 && speed <= 0.4) return Press('d');
        double want = std::min(10.0, 0.1 + std::sqrt(0.08 * std::max(0.0, d - 1.0)));
        VECTOR3 error = p * (-want / std::max(d, 1e-9)) - v;
        const double e[3] = {error.x, error.y, error.z};
        const int plus[3] = {'i', 'o', 'l'}, minus[3] = {'k', 'b', 'j'};
        int worst = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs(e[i]) > std::fabs(e[worst])) worst = i;
        if (std::fabs(e[worst]) > 0.12) return Press(e[worst] > 0 ? plus[worst] : minus[worst]);
        return last_ != 'x' && last_ != 'd' && last_ != 0 ? Press('x') : 0;
    }
    int presses = 0;

private:
    int Press(int key) {
        last_ = key;
        ++presses;
        return key;
    }
    int last_ = 0;
};

TEST_F(RendezvousTest, PilotReadingThePanelDocksFrom5KmInUnder15Minutes) {
    const struct {
        const char* what;
        double wingmanBehind;  // chord distance of the wingman behind GL-01 (negative: ahead)
    } cases[] = {{"the wingman 5 km behind, as in the demo", 5000}, {"GL-01 5 km behind the wingman", -5000}};
    for (const auto& c : cases) {
        Fresh();
        VECTOR3 p, v;
        OrbitPoint(std::max(0.0, -c.wingmanBehind), p, v);
        OBJHANDLE gl = Add("GL-01", p, v);
        AddBehind("Wingman", std::max(0.0, c.wingmanBehind));
        sim::SetFocus(gl);
        Pilot pilot;
        std::string status, refused;
        double start = sim::Now();
        bool docked = false;
        while (!docked && sim::Now() - start < 15 * 60) {
            Fly(0.2);
            int key = pilot.Choose(PanelLines(rendezvous_.Info()));
            if (!key) continue;
            ASSERT_TRUE(FlyKey(key, controls_, rendezvous_, status));
            if (key == 'd') {
                docked = status.rfind("Docked GL-01", 0) == 0;
                if (!docked) refused = status;
            }
        }
        double minutes = (sim::Now() - start) / 60;
        std::printf("%s: %s after %.1f min of host time, %d key presses\n", c.what, docked ? "docked" : "not docked",
                    minutes, pilot.presses);
        EXPECT_TRUE(docked) << c.what << ": " << status << " / last refusal: " << refused;
        EXPECT_LT(minutes, 15) << c.what;
        EXPECT_TRUE(oapiGetVesselInterface(gl)->DockingStatus(0)) << c.what;
    }
}

}  // namespace
}  // namespace hosttest
