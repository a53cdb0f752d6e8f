// tests/hostprog/session_panel_test.cpp — the session panel's view of other users' copies on the simulated host:
// ages, the owner's send period and staleness, its lines, and the guard on key V.
#include <gtest/gtest.h>

#include "hostprog/session_panel.h"
#include "sim/sim.h"
#include "support/temp_dir.h"

namespace hosttest {
namespace {

using namespace hostprog;

// The own vessel sits at (kLeo, 0, 0); Place copies its status and shifts only y, so a copy's
// distance from it is simply |y|.
constexpr double kLeo = 6771000;

class SessionTest : public ::testing::Test {
protected:
    // An empty class file under config/ in the directory that cd_ has already switched into; every
    // copy Place creates is of class DeltaGlider.
    void SetUp() override {
        dir_.Write("config/DeltaGlider.cfg", "");
        sim::Reset();
        // With the virtual clock, time moves only through SetClock, so every age below is exact.
        sim::SetVirtualClock(true);
        sim::NewVessel own;
        own.name = "GL-01";
        own.pos = {kLeo, 0, 0};
        // GL-01 is the user's own vessel, which the panel never lists.
        sim::AddVessel(own);
    }
    void TearDown() override { sim::Reset(); }
    // What the module does with a received state: the copy is made, or its state set.
    void Place(const char* nick, double at, double y = 1000) {
        // The clock is set before the placement so that watch_.Update records `at` as the copy's
        // placement time.
        sim::SetClock(at);
        VESSELSTATUS s = sim::Status(oapiGetVesselByName("GL-01"));
        s.position.y = y;
        // A second Place for the same nick sets the existing copy's state rather than creating
        // another vessel; the tests rely on this also counting as a placement.
        if (OBJHANDLE h = oapiGetVesselByName(nick))
            oapiGetVesselInterface(h)->DefSetState(&s);
        else
            ASSERT_TRUE(oapiCreateVessel(nick, "DeltaGlider", s));
        watch_.Update(sim::Now());
    }
    std::vector<SessionRow> RowsAt(double t) {
        sim::SetClock(t);
        // remote_ is refreshed before watch_ and Rows read it, so copies deleted since the last
        // call are already gone.
        remote_.Update();
        watch_.Update(sim::Now());
        // Each row's age is now minus its last placement time: Bob placed at 10 and read at 15
        // gives 5.
        return watch_.Rows(remote_, sim::Now());
    }

    testsupport::TempDir dir_;
    // Declared after dir_, so it is built from an existing path and destroyed first; remote_ and
    // watch_ are built after the directory change.
    testsupport::ChangeDir cd_{dir_.path()};
    RemoteCopies remote_;
    SessionWatch watch_;
};

// The cases bound the rule: three gaps with the longest at most 25 s give 20 s, but 25.5 s, or
// fewer than three gaps, give 60 s.
TEST(OwnerPeriod, TwentySecondsOnlyAfterThreeShortGaps) {
    const struct {
        int gaps;
        double longest, period;
    } cases[] = {{0, 0, 60}, {2, 10, 60}, {3, 20, 20}, {3, 25, 20}, {5, 25.5, 60}, {10, 60, 60}};
    for (const auto& c : cases) EXPECT_EQ(OwnerPeriod(c.gaps, c.longest), c.period) << c.gaps << " " << c.longest;
}

TEST_F(SessionTest, ListsEachCopyWithItsAgeAndDistanceOnly) {
    Place("Bob", 10, 1000);
    Place("Cy", 12, -2500);
    // Rows come in placement order: Bob (at 10) before Cy (at 12).
    std::vector<SessionRow> rows = RowsAt(15);
    ASSERT_EQ(rows.size(), 2u) << "the user's own vessel is not listed";
    EXPECT_EQ(rows[0].nick, "Bob");
    EXPECT_EQ(rows[0].cls, "DeltaGlider");
    EXPECT_TRUE(rows[0].relative);
    EXPECT_NEAR(rows[0].distance, 1000, 1e-6);
    EXPECT_NEAR(rows[0].age, 5, 1e-9);
    EXPECT_NEAR(rows[1].distance, 2500, 1e-6);
    EXPECT_NEAR(rows[1].age, 3, 1e-9);

    Place("Bob", 20);
    EXPECT_NEAR(RowsAt(21)[0].age, 1, 1e-9) << "a state set counts as placed";
    oapiDeleteVessel(oapiGetVesselByName("Cy"));
    sim::Frame();  // gone at the end of the frame
    EXPECT_EQ(RowsAt(22).size(), 1u) << "a deleted copy leaves the panel";
}

// Stale after more than two of the owner's send periods: 120 s for a client, 40 s for a server-mode owner
// whose placements came every 20 s.
TEST_F(SessionTest, StaleAfterTwoOfTheOwnersPeriods) {
    Place("Bob", 0);
    // Age 120 is exactly two 60 s periods and is still fresh; only more than two periods is stale.
    EXPECT_FALSE(RowsAt(120)[0].stale);
    EXPECT_TRUE(RowsAt(120.5)[0].stale);
    Place("Bob", 121);
    EXPECT_FALSE(RowsAt(122)[0].stale) << "placed again: fresh";

    // Placements 20 s apart give three short gaps, so Srv's period is 20 and it goes stale after
    // 40 s: at 100 its age is exactly 40.
    for (double t : {0.0, 20.0, 40.0, 60.0}) Place("Srv", t);
    std::vector<SessionRow> rows = RowsAt(100);
    EXPECT_EQ(rows[1].period, 20);
    EXPECT_FALSE(rows[1].stale);
    EXPECT_TRUE(RowsAt(100.5)[1].stale);
}

// The module's line "bob left (...)" marks bob's copy as left, which it stays until bob places it again.
TEST_F(SessionTest, AUserWhoLeftIsShownAsLeftUntilTheyPlaceTheirCopyAgain) {
    Place("bob", 10);
    Place("cy", 10, 2000);
    // The last log line has no closing quote or newline.
    dir_.Write("flotilla.log", "\"Joined #TELEMETRY\"\n\"bob left (Quit: bye)\"\n\"cy position");
    std::vector<SessionRow> rows = RowsAt(20);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].left);
    EXPECT_FALSE(rows[1].left);
    std::vector<PanelLine> lines = SessionLines(rows);
    EXPECT_EQ(lines[2].text, "  LEFT - placed 10 s ago");
    EXPECT_TRUE(lines[2].stale) << "drawn dim, like a stale copy";
    Place("bob", 30);
    EXPECT_FALSE(RowsAt(31)[0].left) << "back";
}

TEST(SessionLines, HeaderThenTwoLinesPerCopy) {
    SessionRow fresh{"Bob", "DeltaGlider", true, 4560, 12.4, 60, false};
    // A relative of false prints "other body" instead of a distance; ages of 12.4 s and 305 s
    // print as "12 s" and "5 min".
    SessionRow gone{"Cy", "ShuttlePB", false, 0, 305, 60, true};
    std::vector<PanelLine> lines = SessionLines({fresh, gone});
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "SESSION  2 other users");
    EXPECT_TRUE(lines[0].header);
    EXPECT_EQ(lines[1].text, "Bob        DeltaGlider      4560.0 m");
    EXPECT_EQ(lines[2].text, "  placed 12 s ago");
    EXPECT_FALSE(lines[2].stale);
    EXPECT_EQ(lines[3].text, "Cy         ShuttlePB      other body");
    EXPECT_EQ(lines[4].text, "  placed 5 min ago - STALE");
    EXPECT_TRUE(lines[4].stale);
    for (const PanelLine& l : lines) EXPECT_LE(l.text.size(), 37u) << "fits beside the page: " << l.text;
    // With no rows there is still a header, followed by a placeholder line.
    EXPECT_EQ(SessionLines({})[1].text, "  no other user's vessel yet");
}

TEST_F(SessionTest, KeyVOnAnotherUsersCopyWarnsFirst) {
    TrackGuard guard;
    std::string status;
    EXPECT_TRUE(guard.Allow(remote_, status)) << "the user's own vessel";
    Place("Bob", 1);
    sim::SetFocus(oapiGetVesselByName("Bob"));
    // Focus is now on a copy: the first press is refused and explained in status, and each later
    // press alternates between allowed and refused.
    EXPECT_FALSE(guard.Allow(remote_, status));
    EXPECT_EQ(status, "Bob is another user's copy: V would send it as your vessel. V again to do so");
    EXPECT_TRUE(guard.Allow(remote_, status)) << "the second press goes through";
    EXPECT_FALSE(guard.Allow(remote_, status)) << "and the next one warns again";
}

}  // namespace
}  // namespace hosttest
