// tests/telemetry/remote_table_test.cpp — remoteVessels: 20 records, never released, one per name.
#include <string>

#include "telemetry_fixture.h"

namespace teltest {
namespace {

// Fixture helpers for the remote-vessel table tests; each test builds its states from the own
// vessel's status.
class RemoteTableTest : public TelemetryTest {
protected:
    // Copies the own vessel's status and moves it by y along the y axis, so a created copy's
    // position can be checked against that offset.
    VESSELSTATUS At(double y) {
        VESSELSTATUS s = sim::Status(own_);
        s.position.y += y;
        return s;
    }
};

// A name with no record reads back an error of -1, and setting an error does not add a record for
// it.
TEST_F(RemoteTableTest, MissingNameHasNoErrorAndTakesNone) {
    EXPECT_FALSE(flotilla::IsRemoteVessel("bob"));
    EXPECT_EQ(flotilla::GetPositionError("bob"), -1.0);
    flotilla::SetPositionError("bob", 5.0);
    EXPECT_EQ(flotilla::GetPositionError("bob"), -1.0);
    EXPECT_FALSE(flotilla::IsRemoteVessel("bob"));
}

// The class buffer is in/out: "Unknown" is resolved and written back as "deltaglider", and a new
// record starts with an error of 0.
TEST_F(RemoteTableTest, AddingCreatesTheCopyWithItsResolvedClassAndRecordsIt) {
    char cls[256] = "Unknown";
    flotilla::AddRemoteVessel("bob", cls, At(100));
    EXPECT_STREQ(cls, "deltaglider");
    EXPECT_EQ(sim::Events(), std::vector<std::string>{"create bob deltaglider"});
    EXPECT_NEAR(StateOf("bob").position.y, 100.0, 1e-9);
    EXPECT_TRUE(flotilla::IsRemoteVessel("bob"));
    EXPECT_EQ(flotilla::GetPositionError("bob"), 0.0);
}

// A null class records the name but creates no simulator vessel and logs no event.
TEST_F(RemoteTableTest, AddingWithoutClassOnlyRecords) {
    flotilla::AddRemoteVessel("alice", nullptr, At(0));
    EXPECT_TRUE(sim::Events().empty());
    EXPECT_TRUE(flotilla::IsRemoteVessel("alice"));
    EXPECT_EQ(oapiGetVesselByName("alice"), nullptr);
}

// The capacity is written out as a number here: a table of 19 or 21 must fail.
TEST_F(RemoteTableTest, TwentyRecordsThenTheTableIsFullButStillCreates) {
    // Fills all 20 records with names user0 to user19.
    for (int i = 0; i < 20; ++i)
        flotilla::AddRemoteVessel(("user" + std::to_string(i)).c_str(), nullptr, At(0));
    char cls[256] = "DeltaGlider";
    // With the table full, the add still reports true and creates the copy, but keeps no record of
    // "late".
    EXPECT_TRUE(flotilla::AddRemoteVessel("late", cls, At(50)));
    EXPECT_NE(oapiGetVesselByName("late"), nullptr);
    EXPECT_FALSE(flotilla::IsRemoteVessel("late"));
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(flotilla::RemoteVesselName(i), nullptr) << "record " << i;
        EXPECT_EQ(flotilla::RemoteVesselName(i), "user" + std::to_string(i));
        EXPECT_TRUE(flotilla::IsRemoteVessel(("user" + std::to_string(i)).c_str()));
    }
    // Indexes past the last record, or negative, give null.
    EXPECT_EQ(flotilla::RemoteVesselName(20), nullptr);
    EXPECT_EQ(flotilla::RemoteVesselName(-1), nullptr);
}

// A name keeps its one record: adding it again only makes its copy.
TEST_F(RemoteTableTest, RecordingANameAgainOnlyCreatesItsCopy) {
    flotilla::AddRemoteVessel("bob", nullptr, At(0));
    flotilla::AddRemoteVessel("carol", nullptr, At(0));
    // Marks bob's record so the re-add below can be shown to reuse it.
    flotilla::SetPositionError("bob", 42.0);
    char cls[256] = "DeltaGlider";
    // The class "DeltaGlider" is passed through as given and creates exactly one event.
    EXPECT_TRUE(flotilla::AddRemoteVessel("bob", cls, At(70)));
    EXPECT_EQ(sim::Events(), std::vector<std::string>{"create bob DeltaGlider"});
    EXPECT_STREQ(flotilla::RemoteVesselName(0), "bob");
    EXPECT_STREQ(flotilla::RemoteVesselName(1), "carol");
    EXPECT_EQ(flotilla::RemoteVesselName(2), nullptr);
    EXPECT_EQ(flotilla::GetPositionError("bob"), 42.0) << "the record is the same one";
}

// Name matching is case-sensitive, so "Bob" and "bob" hold separate errors.
TEST_F(RemoteTableTest, NamesDifferingInCaseAreDifferentRecords) {
    flotilla::AddRemoteVessel("Bob", nullptr, At(0));
    EXPECT_TRUE(flotilla::IsRemoteVessel("Bob"));
    EXPECT_FALSE(flotilla::IsRemoteVessel("bob"));
    flotilla::AddRemoteVessel("bob", nullptr, At(0));
    flotilla::SetPositionError("bob", 3.0);
    EXPECT_EQ(flotilla::GetPositionError("Bob"), 0.0);
    EXPECT_EQ(flotilla::GetPositionError("bob"), 3.0);
}

TEST_F(RemoteTableTest, ModuleStartEmptiesTheTable) {
    flotilla::AddRemoteVessel("bob", nullptr, At(0));
    // Restarting the module clears every record.
    Reload();
    EXPECT_FALSE(flotilla::IsRemoteVessel("bob"));
    EXPECT_EQ(flotilla::RemoteVesselName(0), nullptr);
}

}  // namespace
}  // namespace teltest
