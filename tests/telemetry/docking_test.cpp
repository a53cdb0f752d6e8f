// tests/telemetry/docking_test.cpp — the docking watch, undock notices and the poll key, seen on the wire.
#include "telemetry_fixture.h"

namespace teltest {
namespace {

using flotilla::kYellow;

// Adds helpers that make ships near home, wait out a docking check and collect undock notices from
// the wire.
class DockingTest : public TelemetryTest {
protected:
    // Places a vessel at kHome plus the offset, 50 m along z by default, with the given number of
    // docking ports, and returns the handle sim::AddVessel gives back.
    OBJHANDLE Ship(const std::string& name, int ports, VECTOR3 offset = {0, 0, 50}) {
        sim::NewVessel v;
        v.name = name;
        v.pos = Plus(kHome, offset);
        v.ports = ports;
        return sim::AddVessel(v);
    }
    // Two join-timer periods: CheckDocking has run at least once.
    void Check() { sim::Advance(3.1); }
    // Collects the wire lines that begin with the undock-notice prefix; expected is handed
    // straight to WireWith.
    std::vector<std::string> Notices(size_t expected) { return WireWith("PRIVMSG #TELEMETRY :<", expected); }
};

// bob is docked before the page opens, so the first check only records him; undocking then yields
// one notice with his name and "-1 -1", and one yellow console row.
TEST_F(DockingTest, AVesselDockedAtTheFirstCheckIsRecordedSilentlyAndItsUndockingNoticed) {
    OBJHANDLE bob = Ship("bob", 1);
    ASSERT_TRUE(sim::Dock(own_, 0, bob, 0));
    OpenAndJoin();
    Check();
    EXPECT_TRUE(Notices(0).empty());
    size_t mark = Mark();
    ASSERT_TRUE(sim::Undock(own_, 0));
    Check();
    EXPECT_EQ(Notices(1), std::vector<std::string>{"PRIVMSG #TELEMETRY :<bob -1 -1\n"});
    std::vector<Row> rows = RowsSince(mark);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "REQUESTING GLOBAL UPDATE");
    EXPECT_EQ(rows[0].colour, kYellow);
    // Clearing the server's buffer lets the last check show that the same undocking is not
    // reported twice.
    server_.ClearReceived();
    Check();
    EXPECT_TRUE(Notices(0).empty());
}

// The station has 25 ports; only port 3's undocking reaches the wire, while port 22's, though
// undocked first, sends nothing.
TEST_F(DockingTest, PortsFromTwentyOnAreNeverWatched) {
    OBJHANDLE station = Ship("Station", 25);
    OBJHANDLE a = Ship("a", 1, {0, 100, 0}), b = Ship("b", 1, {0, 200, 0});
    sim::SetFocus(station);
    OpenAndJoin();
    ASSERT_TRUE(sim::Dock(station, 3, a, 0));
    ASSERT_TRUE(sim::Dock(station, 22, b, 0));
    Check();
    ASSERT_TRUE(sim::Undock(station, 22));
    ASSERT_TRUE(sim::Undock(station, 3));
    Check();
    EXPECT_EQ(Notices(1), std::vector<std::string>{"PRIVMSG #TELEMETRY :<a -1 -1\n"});
}

// The records belong to port numbers: a new tracked vessel whose port is free releases the old record.
TEST_F(DockingTest, SwitchingTheTrackedVesselReportsTheOldDocking) {
    OBJHANDLE bob = Ship("bob", 1);
    OBJHANDLE other = Ship("Other", 2, {0, 0, 500});
    OpenAndJoin();
    ASSERT_TRUE(sim::Dock(own_, 0, bob, 0));
    Check();
    EXPECT_TRUE(Notices(0).empty());
    // With Other tracked, port 0 is free, so the record kept for port 0 is released and reported
    // as bob's undocking, although bob is still docked to our own vessel.
    sim::SetFocus(other);
    ASSERT_TRUE(sim::Key(0, 47));  // V
    Check();
    EXPECT_EQ(Notices(1), std::vector<std::string>{"PRIVMSG #TELEMETRY :<bob -1 -1\n"});
}

// A 40-character name is cut to its first 31 characters in the notice.
TEST_F(DockingTest, LongNamesAreCutToThirtyOneCharacters) {
    std::string name(40, 'x');
    OBJHANDLE other = Ship(name, 1);
    OpenAndJoin();
    ASSERT_TRUE(sim::Dock(own_, 0, other, 0));
    Check();
    ASSERT_TRUE(sim::Undock(own_, 0));
    Check();
    EXPECT_EQ(Notices(1), std::vector<std::string>{"PRIVMSG #TELEMETRY :<" + std::string(31, 'x') + " -1 -1\n"});
}

// The poll key puts exactly one poll line on the wire and one yellow row on the console.
TEST_F(DockingTest, PollKeySendsThePollRequest) {
    OpenAndJoin();
    size_t mark = Mark();
    ASSERT_TRUE(sim::Key(0, 9));  // 8
    EXPECT_EQ(WireWith("*POLL", 1), std::vector<std::string>{"PRIVMSG #TELEMETRY :*POLL\n"});
    std::vector<Row> rows = RowsSince(mark);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "REQUESTING GLOBAL UPDATE");
    EXPECT_EQ(rows[0].colour, kYellow);
}

// The server drops us and stops listening, so the key is pressed with no connection at all.
TEST_F(DockingTest, PollKeyWithoutConnectionStillShowsTheLine) {
    OpenPage();
    server_.CloseClient();
    server_.CloseListener();
    while (flotilla::connected) sim::Frame();  // the next poll finds the connection gone
    size_t mark = Mark();
    // The console row is still written even though nothing can reach the wire.
    ASSERT_TRUE(sim::Key(0, 9));
    std::vector<Row> rows = RowsSince(mark);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "REQUESTING GLOBAL UPDATE");
}

}  // namespace
}  // namespace teltest
