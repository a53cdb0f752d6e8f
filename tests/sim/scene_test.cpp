// tests/sim/scene_test.cpp — the simulated host's vessels: creation by class file, lookup, deletion, docking, focus.
#include <cstring>
#include <functional>
#include <vector>

#include "sim_fixture.h"

using Names = std::vector<std::string>;

namespace {

// Builds a zero-filled status with a position and a reference body looked up by name, Earth unless
// another is given.
VESSELSTATUS At(VECTOR3 pos, const char* body = "Earth") {
    VESSELSTATUS s{};
    s.position = pos;
    s.referenceBody = sim::Body(body);
    return s;
}

}  // namespace

// Each case writes one class file and asks for a vessel of class cls. In the found cases, letter
// case never matters in directory or file names, both separators are accepted, and config/vessels
// is searched as well as config. In the other cases, a class in a subdirectory must name that
// subdirectory, directories and other extensions do not match, and the class name may not climb
// out of config or be empty.
TEST_F(SimTest, CreateVesselNeedsClassFileWhateverItsCase) {
    struct Case {
        const char* file;  // created below the working directory
        const char* cls;
        bool found;        // else the host ends the program
    };
    const Case cases[] = {
        {"config/DeltaGlider.cfg", "DeltaGlider", true},
        {"config/vessels/DeltaGlider.cfg", "DeltaGlider", true},
        {"config/TUG.CFG", "Tug", true},
        {"Config/Atlas.cfg", "atlas", true},
        {"config/ships/probe.cfg", "Ships\\Probe", true},
        {"config/SHIPS/Probe.cfg", "ships/probe", true},
        {"CONFIG/Vessels/Ships/Probe.cfg", "ships\\probe", true},
        {"config/ships/probe.cfg", "Probe", false},         // subdirectory not named
        {"config/probe.cfg/x.cfg", "probe", false},         // a directory is not a class file
        {"config/tug.cfg.bak", "Tug", false},
        {"other/Tug.cfg", "Tug", false},                    // no config directory
        {"Tug.cfg", "..\\Tug", false},                      // never leaves the config directory
        {"config/Tug.cfg", "", false},
        {"config/Tug.cfg", "\\Tug", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " <- " + c.cls);
        // Every case gets its own directory, so class files from earlier cases cannot satisfy
        // later ones.
        testsupport::TempDir dir;
        testsupport::ChangeDir cd(dir.path());
        dir.Write(c.file, "ClassName = x\n");
        // The reset clears the vessels and records from the previous case, so the checks below see
        // this case alone.
        sim::Reset();
        if (!c.found) {
            // EXPECT_EXIT runs the call in a child process, so the host's termination with code 1
            // ends only that child. The banner is matched against its output.
            EXPECT_EXIT(oapiCreateVessel("Bob", c.cls, At({7e6, 0, 0})), ::testing::ExitedWithCode(1),
                        ">>> TERMINATING <<<");
            continue;
        }
        OBJHANDLE h = oapiCreateVessel("Bob", c.cls, At({7e6, 0, 0}));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(sim::VesselNames(), Names{"Bob"});
        EXPECT_EQ(sim::Events(), Names{std::string("create Bob ") + c.cls});
        // The stored class name is the string as given, with its own letters and separators, not
        // the file's.
        EXPECT_STREQ(oapiGetVesselInterface(h)->GetClassNameA(), c.cls);
        EXPECT_TRUE(sim::Errors().empty());
    }
}

// A second vessel named A is refused: the call gives null, logs one error and records no creation
// event. The first A stays unchanged at the default position Add gives.
TEST_F(SimTest, CreateVesselRefusesATakenName) {
    dir_.Write("config/deltaglider.cfg", "");
    OBJHANDLE a = Add("A");
    EXPECT_EQ(oapiCreateVessel("A", "DeltaGlider", At({1, 2, 3})), nullptr);
    EXPECT_EQ(sim::Errors(), Names{"vessel name taken: A"});
    EXPECT_EQ(sim::VesselNames(), Names{"A"});
    EXPECT_EQ(sim::Status(a).position.x, 7e6);  // the existing vessel is untouched
    EXPECT_TRUE(sim::Events().empty());
}

// Deletion takes effect at the end of the frame. Indexes then close up over the gap (A, C, D). A
// name can be used again, but the new vessel gets a new handle and goes to the end of the list.
// The old handle stays invalid.
TEST_F(SimTest, LookupAfterDeletionAndHandlesNeverReused) {
    dir_.Write("config/deltaglider.cfg", "");
    OBJHANDLE a = Add("A"), b = Add("B"), c = Add("C"), d = Add("D");
    ASSERT_TRUE(a && b && c && d);
    EXPECT_TRUE(oapiDeleteVessel(b));
    sim::Frame();                       // gone at the end of the frame
    EXPECT_FALSE(oapiDeleteVessel(b));  // already gone: a fault of the caller
    EXPECT_EQ(sim::Errors(), Names{"oapiDeleteVessel on deleted vessel B"});
    // Clearing here keeps the double-delete error out of the checks below.
    sim::ClearRecords();

    EXPECT_EQ(oapiGetVesselCount(), 3u);
    EXPECT_EQ(oapiGetVesselByIndex(0), a);
    EXPECT_EQ(oapiGetVesselByIndex(1), c);
    EXPECT_EQ(oapiGetVesselByIndex(2), d);
    EXPECT_EQ(oapiGetVesselByIndex(3), nullptr);
    // A negative index gives null, just as an index past the end does.
    EXPECT_EQ(oapiGetVesselByIndex(-1), nullptr);
    EXPECT_EQ(oapiGetVesselByName("B"), nullptr);
    EXPECT_EQ(oapiGetVesselByName("c"), c);  // letter case does not matter
    EXPECT_FALSE(oapiIsVessel(b));
    EXPECT_FALSE(oapiIsVessel(sim::Body("Earth")));
    EXPECT_FALSE(oapiIsVessel(nullptr));

    OBJHANDLE b2 = oapiCreateVessel("B", "DeltaGlider", At({1, 2, 3}, "Moon"));
    ASSERT_NE(b2, nullptr);
    EXPECT_NE(b2, b);
    EXPECT_TRUE(oapiIsVessel(b2));
    EXPECT_FALSE(oapiIsVessel(b));
    EXPECT_EQ(sim::VesselNames(), (Names{"A", "C", "D", "B"}));
    EXPECT_EQ(oapiGetVesselByName("B"), b2);
    EXPECT_EQ(oapiGetObjectByName("B"), b2);
    EXPECT_EQ(oapiGetVesselInterface(c)->GetHandle(), c);
    EXPECT_EQ(sim::Events(), Names{"create B DeltaGlider"});
    // The streamed first error is evaluated only when the check fails, which is when the list is
    // not empty.
    EXPECT_TRUE(sim::Errors().empty()) << sim::Errors().front();
}

// Bodies are found by name and carry their mu and radius. oapiGetObjectName writes at most size−1
// characters plus the terminator: size 3 gives "Mo" and leaves buf[3] alone, and size 1 gives an
// empty string. A null handle also gives an empty string.
TEST_F(SimTest, BodiesByNameAndNamesCutToTheBuffer) {
    OBJHANDLE earth = oapiGetObjectByName("Earth");
    ASSERT_NE(earth, nullptr);
    EXPECT_EQ(earth, sim::Body("Earth"));
    EXPECT_EQ(oapiGetObjectByName("Pluto"), nullptr);
    EXPECT_DOUBLE_EQ(sim::BodyMu(earth), 3.986004418e14);
    EXPECT_DOUBLE_EQ(sim::BodyRadius(sim::Body("Moon")), 1.7374e6);
    EXPECT_NEAR(sim::BodyMu(sim::Body("Sun")), 1.327e20, 1e17);

    // The 'x' fill shows any byte written beyond the size passed.
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    oapiGetObjectName(sim::Body("Moon"), buf, 3);
    EXPECT_STREQ(buf, "Mo");
    EXPECT_EQ(buf[3], 'x');  // nothing written past the buffer
    oapiGetObjectName(earth, buf, 8);
    EXPECT_STREQ(buf, "Earth");
    oapiGetObjectName(earth, buf, 1);
    EXPECT_STREQ(buf, "");
    oapiGetObjectName(nullptr, buf, 8);
    EXPECT_STREQ(buf, "");
}

// GetStatus reports ground contact as flightStatus 1 and gives the reference body. DefSetState
// copies position, velocity, orientation, body and the aux arrays, but always leaves the vessel
// flying, even when the input says landed. Each call records a "state A" event.
TEST_F(SimTest, StatusIsWholeAndDefSetStateMovesAndLifts) {
    OBJHANDLE a = Add("A");
    VESSEL* v = oapiGetVesselInterface(a);
    sim::SetLanded(a, true);
    VESSELSTATUS s;
    v->GetStatus(s);
    EXPECT_TRUE(v->GroundContact());
    EXPECT_EQ(s.flightStatus, 1);
    EXPECT_EQ(s.referenceBody, sim::Body("Earth"));

    VESSELSTATUS in = At({1, 2, 3}, "Moon");
    in.velocity = {4, 5, 6};
    in.orientation = {0.1, 0.2, 0.3};
    in.auxValues[9] = 42.0;
    in.auxFlags[0] = 7;
    in.flightStatus = 1;
    v->DefSetState(&in);
    EXPECT_FALSE(v->GroundContact());
    v->GetStatus(s);
    EXPECT_EQ(s.referenceBody, sim::Body("Moon"));
    EXPECT_EQ(s.flightStatus, 0);
    EXPECT_EQ(s.position.z, 3.0);
    EXPECT_EQ(s.velocity.y, 5.0);
    EXPECT_EQ(s.orientation.z, 0.3);
    EXPECT_EQ(s.auxValues[9], 42.0);
    EXPECT_EQ(s.auxFlags[0], 7u);

    // With a null body, the vessel keeps Moon while the rest of the state is still applied.
    in.referenceBody = nullptr;  // an unknown body keeps the one it has
    in.position = {9, 9, 9};
    v->DefSetState(&in);
    EXPECT_EQ(sim::Status(a).referenceBody, sim::Body("Moon"));
    EXPECT_EQ(sim::Events(), (Names{"state A", "state A"}));
}

// The handle of a deleted vessel still reaches the host through a VESSEL built from it. Each
// method there logs exactly one "call on deleted vessel" error and gives a neutral result. GetName
// still returns the old name. oapiGetVesselInterface on the handle gives null with an error of its
// own.
TEST_F(SimTest, CallsOnADeletedVesselStaySafeAndAreRecorded) {
    OBJHANDLE a = Add("Ghost");
    oapiDeleteVessel(a);
    sim::Frame();
    sim::ClearRecords();
    // The host's own interface object went with the vessel; one made for the stale handle finds it dead.
    VESSEL ghost(a);
    VESSEL* v = &ghost;
    VESSELSTATUS s{};
    const std::function<void()> calls[] = {
        [&] { EXPECT_STREQ(v->GetName(), "Ghost"); },
        [&] { v->GetClassNameA(); },
        [&] { v->GetHandle(); },
        [&] { v->GetStatus(s); },
        [&] { v->DefSetState(&s); },
        [&] { EXPECT_FALSE(v->GroundContact()); },
        [&] { EXPECT_EQ(v->GetThrusterGroupLevel(THGROUP_MAIN), 0.0); },
        [&] { EXPECT_EQ(v->DockCount(), 0u); },
        [&] { EXPECT_EQ(v->DockingStatus(0), 0u); },
        [&] { EXPECT_EQ(v->GetDockHandle(0), nullptr); },
        [&] { EXPECT_EQ(v->GetDockStatus(nullptr), nullptr); },
        [&] { EXPECT_FALSE(v->Undock(0)); },
    };
    size_t n = 0;
    for (const auto& call : calls) {
        call();
        ++n;
        // Stopping at the first call that logs no error, or two, keeps the message check below
        // aimed at that call's entry.
        ASSERT_EQ(sim::Errors().size(), n);
        EXPECT_EQ(sim::Errors().back(), "call on deleted vessel Ghost");
    }
    EXPECT_EQ(oapiGetVesselInterface(a), nullptr);
    EXPECT_EQ(sim::Errors().back(), "oapiGetVesselInterface on deleted vessel Ghost");
    EXPECT_TRUE(sim::Events().empty());  // DefSetState on it moved nothing
}

// A has two ports, and B and C have one each. Docking fails for a port index out of range, for a
// vessel docking to itself, and for a port already in use on either side. Each port has its own
// dock handle, and GetDockStatus gives the partner or null. Undock with an excluded vessel leaves
// that vessel docked and reports false, as does undocking an empty port.
TEST_F(SimTest, DockingIsSeenFromBothSides) {
    OBJHANDLE a = Add("A", 2), b = Add("B", 1), c = Add("C", 1);
    VESSEL* va = oapiGetVesselInterface(a);
    VESSEL* vb = oapiGetVesselInterface(b);
    EXPECT_FALSE(sim::Dock(a, 2, b, 0));  // no such port
    EXPECT_FALSE(sim::Dock(a, 0, a, 0));
    ASSERT_TRUE(sim::Dock(a, 1, b, 0));
    EXPECT_FALSE(sim::Dock(a, 1, c, 0));  // port taken
    EXPECT_FALSE(sim::Dock(c, 0, b, 0));

    EXPECT_EQ(va->DockCount(), 2u);
    EXPECT_EQ(va->DockingStatus(0), 0u);
    EXPECT_NE(va->DockingStatus(1), 0u);
    EXPECT_NE(vb->DockingStatus(0), 0u);
    EXPECT_EQ(va->GetDockHandle(2), nullptr);
    EXPECT_NE(va->GetDockHandle(0), va->GetDockHandle(1));
    EXPECT_EQ(va->GetDockStatus(va->GetDockHandle(1)), b);
    EXPECT_EQ(va->GetDockStatus(va->GetDockHandle(0)), nullptr);
    EXPECT_EQ(vb->GetDockStatus(vb->GetDockHandle(0)), a);

    EXPECT_FALSE(va->Undock(1, b));  // the excluded vessel stays
    EXPECT_NE(vb->DockingStatus(0), 0u);
    EXPECT_FALSE(va->Undock(0));     // nothing there
    EXPECT_TRUE(va->Undock(1));
    EXPECT_EQ(va->DockingStatus(1), 0u);
    EXPECT_EQ(vb->DockingStatus(0), 0u);
    EXPECT_EQ(vb->GetDockStatus(vb->GetDockHandle(0)), nullptr);
    // Only the undock that succeeded is recorded; the refused calls leave no event.
    EXPECT_EQ(sim::Events(), Names{"undock A 1"});

    // Every port at once, and deletion frees the partner's port.
    ASSERT_TRUE(sim::Dock(a, 0, b, 0));
    ASSERT_TRUE(sim::Dock(a, 1, c, 0));
    // UINT(−1) means every port; with C excluded, only B on port 0 comes loose and only "undock A
    // 0" is recorded.
    EXPECT_TRUE(va->Undock(static_cast<UINT>(-1), c));
    EXPECT_EQ(va->DockingStatus(0), 0u);
    EXPECT_NE(va->DockingStatus(1), 0u);
    oapiDeleteVessel(c);
    sim::Frame();
    // Deleting C frees A's port 1 at the frame end, recording "delete C" but no undock event.
    EXPECT_EQ(va->DockingStatus(1), 0u);
    EXPECT_EQ(sim::Events(), (Names{"undock A 1", "undock A 0", "delete C"}));
    EXPECT_TRUE(sim::Errors().empty());
}

// Levels are clamped to [0, 1]: 3.0 reads back as 1 and −1 as 0. Asking for THGROUP_COUNT, which
// is past the last group, reads 0.
TEST_F(SimTest, ThrusterLevelsAreClamped) {
    OBJHANDLE a = Add("A");
    VESSEL* v = oapiGetVesselInterface(a);
    sim::SetThrust(a, THGROUP_MAIN, 0.25);
    sim::SetThrust(a, THGROUP_ATT_BACK, 3.0);
    sim::SetThrust(a, THGROUP_RETRO, -1.0);
    EXPECT_EQ(v->GetThrusterGroupLevel(THGROUP_MAIN), 0.25);
    EXPECT_EQ(v->GetThrusterGroupLevel(THGROUP_ATT_BACK), 1.0);
    EXPECT_EQ(v->GetThrusterGroupLevel(THGROUP_RETRO), 0.0);
    EXPECT_EQ(v->GetThrusterGroupLevel(THGROUP_COUNT), 0.0);
}

// Focus goes to the first vessel added and can be moved with SetFocus. A deleted vessel keeps
// focus until the frame ends. Focus then passes to a remaining vessel: A after B, then C after A.
// With no vessels left it is null, and the next vessel created takes it.
TEST_F(SimTest, FocusMovesOnWhenItsVesselIsDeleted) {
    dir_.Write("config/deltaglider.cfg", "");
    EXPECT_EQ(oapiGetFocusInterface(), nullptr);
    OBJHANDLE a = Add("A"), b = Add("B"), c = Add("C");
    EXPECT_EQ(oapiGetFocusInterface()->GetHandle(), a);  // the first vessel
    sim::SetFocus(b);
    EXPECT_EQ(oapiGetFocusInterface()->GetHandle(), b);
    oapiDeleteVessel(b);
    EXPECT_EQ(oapiGetFocusInterface()->GetHandle(), b);  // until the frame ends
    sim::Frame();
    EXPECT_EQ(oapiGetFocusInterface()->GetHandle(), a);
    oapiDeleteVessel(a);
    sim::Frame();
    EXPECT_EQ(oapiGetFocusInterface()->GetHandle(), c);
    oapiDeleteVessel(c);
    sim::Frame();
    EXPECT_EQ(oapiGetFocusInterface(), nullptr);
    OBJHANDLE d = oapiCreateVessel("D", "DeltaGlider", At({7e6, 0, 0}));
    ASSERT_NE(oapiGetFocusInterface(), nullptr);
    EXPECT_EQ(oapiGetFocusInterface()->GetHandle(), d);
    EXPECT_TRUE(sim::Errors().empty());
}

// The first three frames count 0.01 s and later ones 1/60 s. Advance(1.0) needs 0.03 s plus 59
// frames to reach 0.03 + 59/60 ≈ 1.013 s, which is 62 calls. From a clock of 10 s, 6000 frames
// give exactly 110 s. Advance(0.11) then takes 7 more frames (6.6 rounded up), for 6069 calls.
TEST_F(SimTest, VirtualClockCountsFramesAndCallsTheTimestep) {
    // The callback is a lambda without captures, so the list lives in a static variable, emptied
    // in case the test runs again.
    static std::vector<double> seen;
    seen.clear();
    sim::SetTimestep([](double simt, double simdt, double mjd) {
        seen.push_back(simt);
        EXPECT_EQ(simdt, seen.size() <= 3 ? 0.01 : 1.0 / 60.0);  // the first three frames count 0.01 s
        EXPECT_DOUBLE_EQ(oapiGetSysTime(), simt + simdt);      // the clock has already moved on
        // mjd moves by simt counted in days of 86400 s.
        EXPECT_NEAR(mjd, 51544.5 + simt / 86400.0, 1e-9);
    });
    EXPECT_EQ(oapiGetSysTime(), 0.0);
    sim::Advance(1.0);
    EXPECT_EQ(seen.size(), 62u);
    EXPECT_GE(oapiGetSysTime(), 1.0);
    sim::SetClock(10.0);
    for (int i = 0; i < 6000; ++i) sim::Frame();
    // The clock is derived from the frame count, so it lands on 110.0 exactly, where 6000 added
    // steps of 1/60 would drift.
    EXPECT_EQ(oapiGetSysTime(), 110.0);  // counted, not summed: no drift
    sim::Advance(0.11);
    EXPECT_EQ(seen.size(), 6069u);
    // Reset zeroes the clock and drops the timestep callback, so the next frame adds nothing to
    // seen.
    sim::Reset();
    EXPECT_EQ(oapiGetSysTime(), 0.0);
    sim::Frame();
    EXPECT_EQ(seen.size(), 6069u);  // Reset dropped the callback
}
