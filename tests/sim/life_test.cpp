// tests/sim/life_test.cpp — the simulated host lives as the real one: sessions, the clock, pause, vessels deleted at
// the end of a frame, the program ended for a class without a file, lookup ignoring case, mode registration.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hostrules/rules.h"
#include "sim_fixture.h"

using Names = std::vector<std::string>;

namespace {

VESSELSTATUS At(VECTOR3 pos) {
    VESSELSTATUS s{};
    s.position = pos;
    s.referenceBody = sim::Body("Earth");
    return s;
}

// What the module's callbacks saw, in order.
std::vector<std::string> calls;

std::string Name(OBJHANDLE h) {
    if (!h) return "-";
    if (oapiGetObjectType(h) == OBJTP_INVALID) return "(gone)";
    char buf[64];
    oapiGetObjectName(h, buf, sizeof buf);
    return buf;
}

sim::Callbacks Recorder() {
    sim::Callbacks cb;
    cb.preStep = [](double simt, double simdt, double) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "pre %.4f %.4f sys %.4f", simt, simdt, oapiGetSysTime());
        calls.push_back(buf);
    };
    cb.postStep = [](double simt, double, double) { calls.push_back("post " + std::to_string(simt).substr(0, 6)); };
    cb.pause = [](bool p) { calls.push_back(p ? "pause" : "resume"); };
    cb.focusChanged = [](OBJHANDLE n, OBJHANDLE o) { calls.push_back("focus " + Name(n) + " from " + Name(o)); };
    cb.timeAccChanged = [](double n, double o) { calls.push_back("warp " + std::to_string(int(n)) + " " + std::to_string(int(o))); };
    cb.deleteVessel = [](OBJHANDLE h) {
        // Still a vessel, found by name, while the module hears of it.
        calls.push_back("delete " + Name(h) + (oapiIsVessel(h) ? " alive" : " gone"));
    };
    cb.openViewport = [](HWND, DWORD w, DWORD h, BOOL) { calls.push_back("open " + std::to_string(w) + "x" + std::to_string(h)); };
    cb.closeViewport = [] { calls.push_back("close viewport"); };
    return cb;
}

class LifeTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        calls.clear();
        sim::SetCallbacks(Recorder());
    }
};

}  // namespace

TEST_F(LifeTest, TheClockCountsStartUpFramesCapsStepsAndRestartsEachSession) {
    // The rule itself, as both hosts apply it.
    EXPECT_EQ(hostrules::FrameStep(0, 3.0), 0.01);
    EXPECT_EQ(hostrules::FrameStep(2, 0.5), 0.01);
    EXPECT_EQ(hostrules::FrameStep(3, 3.0), 0.1);  // a frame that took 3 s counts 0.1 s
    EXPECT_EQ(hostrules::FrameStep(3, 0.02), 0.02);

    sim::StartSession(640, 480);
    EXPECT_EQ(calls, Names{"open 640x480"});
    for (int i = 0; i < 4; ++i) sim::Frame();
    EXPECT_EQ(calls, (Names{"open 640x480", "pre 0.0000 0.0100 sys 0.0100", "post 0.0100",
                            "pre 0.0100 0.0100 sys 0.0200", "post 0.0200", "pre 0.0200 0.0100 sys 0.0300",
                            "post 0.0300", "pre 0.0300 0.0167 sys 0.0467", "post 0.0466"}));
    sim::Advance(100);
    EXPECT_GT(oapiGetSysTime(), 100.0);

    // The next session starts again from 0: a stamp from the last one lies in the future.
    calls.clear();
    sim::StartSession();
    EXPECT_EQ(calls, (Names{"close viewport", "open 1024x768"}));
    EXPECT_EQ(oapiGetSysTime(), 0.0);
    sim::Frame();
    EXPECT_EQ(calls.back(), "post 0.0100");
}

// A slow frame counts 0.1 s on the host's clock, as in the simulator; a real-time scene kept to the wall clock
// flies its vessels on by what that step left out, so that a scene placed by UTC stays there.
TEST_F(LifeTest, ASlowFrameIsCappedButARealTimeSceneCatchesUp) {
    for (bool keep : {false, true}) {
        sim::Reset();
        sim::SetVirtualClock(false);
        sim::SetMotion(true);
        sim::KeepRealTime(keep);
        sim::NewVessel v;
        v.name = "Drifter";
        v.pos = {1e9, 0, 0};  // far from Earth: it drifts at 100 m/s
        v.vel = {0, 100, 0};
        OBJHANDLE h = sim::AddVessel(v);
        sim::StartSession();
        for (int i = 0; i < 3; ++i) sim::Frame();  // the start-up frames
        double y0 = sim::Status(h).position.y, sys0 = oapiGetSysTime();
        auto before = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        sim::Frame();
        double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        EXPECT_NEAR(oapiGetSysTime() - sys0, 0.1, 1e-9) << "the host's clock counts a slow frame as 0.1 s";
        double flown = sim::Status(h).position.y - y0;
        if (keep) {
            // The real time that passed, less the 0.03 s the start-up frames counted ahead of it.
            EXPECT_GT(flown, 100 * (0.4 - 0.03) - 0.5) << "flown on by the real time that passed";
            EXPECT_LE(flown, 100 * real + 1e-6);
        } else {
            EXPECT_NEAR(flown, 100 * 0.1, 1e-3) << "the simulator's own rule: the scene falls behind";
        }
    }
}

TEST_F(LifeTest, PauseStopsThePerFrameCallsButNotTheClock) {
    sim::StartSession();
    sim::Advance(1);
    calls.clear();
    double before = oapiGetSysTime(), simt = sim::SimTime();
    sim::Pause(true);
    sim::Pause(true);  // no change, no call
    sim::Advance(600);  // ten minutes of host time without a frame for the module
    EXPECT_EQ(calls, Names{"pause"});
    EXPECT_NEAR(oapiGetSysTime() - before, 600.0, 0.02);
    EXPECT_EQ(sim::SimTime(), simt);
    sim::Pause(false);
    sim::Frame();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].substr(0, 10), "pre " + std::to_string(simt).substr(0, 6));
    EXPECT_FALSE(sim::Paused());

    sim::SetTimeAcc(10);
    sim::SetTimeAcc(10);
    EXPECT_EQ(calls.back(), "warp 10 1");
}

TEST_F(LifeTest, DeletedVesselsGoAtTheEndOfTheFrameAfterTheModuleHears) {
    OBJHANDLE a = Add("A"), b = Add("B"), c = Add("C");
    // Deleted during a frame: still there for the rest of it, gone at its end.
    static OBJHANDLE victim;
    static bool seenDuringFrame;
    victim = b;
    sim::Callbacks cb = Recorder();
    cb.preStep = [](double, double, double) {
        if (!victim) return;
        EXPECT_TRUE(oapiDeleteVessel(victim));
        seenDuringFrame = oapiIsVessel(victim) && oapiGetVesselByName(const_cast<char*>("B")) == victim;
        victim = nullptr;
    };
    sim::SetCallbacks(cb);
    sim::Frame();
    EXPECT_TRUE(seenDuringFrame);
    EXPECT_EQ(calls, (Names{"post 0.0100", "delete B alive"}));
    EXPECT_FALSE(oapiIsVessel(b));
    EXPECT_EQ(oapiGetObjectType(b), OBJTP_INVALID);
    EXPECT_EQ(sim::Events(), Names{"delete B"});

    // Deleted between frames (twice: once): there until the end of the next frame; the focus moves on.
    sim::SetFocus(c);
    calls.clear();
    EXPECT_TRUE(oapiDeleteVessel(c));
    EXPECT_TRUE(oapiDeleteVessel(c));
    EXPECT_TRUE(oapiIsVessel(c));
    EXPECT_EQ(sim::VesselNames(), (Names{"A", "C"}));
    sim::Pause(true);
    sim::Frame();  // no running frame while paused: nothing goes
    EXPECT_TRUE(oapiIsVessel(c));
    sim::Pause(false);
    sim::Frame();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], "pause");
    EXPECT_EQ(calls[1], "resume");
    EXPECT_EQ(calls[2].substr(0, 5), "post ");
    EXPECT_EQ(calls[3], "delete C alive");
    EXPECT_EQ(calls[4], "focus A from (gone)");  // the old focus is no vessel any more
    EXPECT_EQ(sim::VesselNames(), Names{"A"});
    EXPECT_EQ(oapiGetFocusInterface(), oapiGetVesselInterface(a));
    EXPECT_FALSE(oapiDeleteVessel(c));
    EXPECT_EQ(sim::Errors(), Names{"oapiDeleteVessel on deleted vessel C"});
}

TEST_F(LifeTest, EndingASessionClosesPagesThenDestroysEveryVessel) {
    dir_.Write("config/vessels/DeltaGlider.cfg", "");
    OBJHANDLE a = Add("A");
    sim::StartSession();
    OBJHANDLE copy = oapiCreateVessel("Copy", "DeltaGlider", At({7e6, 1, 0}));
    ASSERT_NE(copy, nullptr);
    calls.clear();
    sim::EndSession();
    EXPECT_EQ(calls, Names{"close viewport"});  // no opcDeleteVessel for the world going away
    EXPECT_FALSE(sim::InSession());
    EXPECT_FALSE(oapiIsVessel(a));
    EXPECT_FALSE(oapiIsVessel(copy));
    EXPECT_EQ(oapiGetVesselCount(), 0u);
    EXPECT_EQ(oapiGetFocusInterface(), nullptr);
    sim::EndSession();  // nothing runs: nothing happens
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(LifeTest, LookupIgnoresLetterCaseForBodiesAndVessels) {
    OBJHANDLE lower = Add("gl-01"), upper = Add("GL-01");
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(oapiGetObjectByName(const_cast<char*>("earth")), sim::Body("Earth"));
    EXPECT_EQ(oapiGetObjectByName(const_cast<char*>("MOON")), sim::Body("Moon"));
    // Two names that differ only in case: by name the host finds the first, never the second.
    EXPECT_EQ(oapiGetVesselByName(const_cast<char*>("GL-01")), lower);
    EXPECT_EQ(oapiGetObjectByName(const_cast<char*>("Gl-01")), lower);

    struct Case {
        OBJHANDLE handle;
        int type;
    };
    const Case cases[] = {{sim::Body("Sun"), OBJTP_STAR}, {sim::Body("Earth"), OBJTP_PLANET},
                          {sim::Body("Moon"), OBJTP_PLANET}, {lower, OBJTP_VESSEL}, {nullptr, OBJTP_INVALID},
                          {&calls, OBJTP_INVALID}};
    for (const Case& c : cases) EXPECT_EQ(oapiGetObjectType(c.handle), c.type) << Name(c.handle);
    EXPECT_NEAR(oapiGetMass(sim::Body("Earth")), 5.972e24, 0.001e24);
    EXPECT_GT(oapiGetMass(lower), 0.0);
}

TEST_F(LifeTest, ClassFilesComeFromConfigVesselsThenConfig) {
    dir_.Write("Config/Vessels/DeltaGlider.cfg", "");
    dir_.Write("config/ShuttleA.cfg", "");
    dir_.Write("config/vessels/ships/Probe.cfg", "");
    for (const char* cls : {"DeltaGlider", "deltaglider", "ShuttleA", "Ships\\Probe", "ships/probe"}) {
        OBJHANDLE h = oapiCreateVessel(cls, cls, At({7e6, 0, 0}));
        EXPECT_NE(h, nullptr) << cls;
    }
    char path[64];
    ASSERT_TRUE(hostrules::ClassFilePath("Ships\\Probe", 0, '\\', path, sizeof path));
    EXPECT_STREQ(path, "config\\vessels\\Ships\\Probe.cfg");
    ASSERT_TRUE(hostrules::ClassFilePath("Tug", 1, '/', path, sizeof path));
    EXPECT_STREQ(path, "config/Tug.cfg");
    for (const char* bad : {"", "\\Tug", "Tug/", "a//b"})
        EXPECT_FALSE(hostrules::ClassFilePath(bad, 1, '/', path, sizeof path)) << bad;
    EXPECT_FALSE(hostrules::ClassFilePath("Tug", 1, '/', path, 10));  // does not fit
}

TEST_F(LifeTest, AClassWithoutAFileEndsTheProgram) {
    const char* missing[] = {"Tug", "Ships\\Probe", "..\\Tug", ""};
    dir_.Write("config/vessels/ships/probe.cfg.bak", "");
    dir_.Write("Tug.cfg", "");
    dir_.Write("config/vessels/Probe.cfg", "");  // not where Ships\Probe is looked for
    for (const char* cls : missing)
        EXPECT_EXIT(oapiCreateVessel("X", cls, At({7e6, 0, 0})), ::testing::ExitedWithCode(1),
                    ">>> TERMINATING <<< vessel class not found: ") << cls;
}

namespace {

int pagesAlive = 0;
std::vector<UINT> messages;
MFDMODESPECEX* openedFor = nullptr;

class Page : public MFD {
public:
    Page(DWORD w, DWORD h, VESSEL* v) : MFD(w, h, v) { ++pagesAlive; }
    ~Page() override { --pagesAlive; }
    void Update(HDC) override {}
};

OAPI_MSGTYPE Proc(UINT msg, UINT, WPARAM wparam, LPARAM lparam) {
    messages.push_back(msg);
    if (msg == OAPI_MSG_MFD_OPENEDEX) {
        struct Opening {
            DWORD w, h;
            MFDMODESPECEX* modeRecord;
        };
        openedFor = reinterpret_cast<Opening*>(wparam)->modeRecord;
        return 0;
    }
    if (msg != OAPI_MSG_MFD_OPENED) return 0;
    return reinterpret_cast<OAPI_MSGTYPE>(new Page(wparam & 0xFFFF, wparam >> 16, reinterpret_cast<VESSEL*>(lparam)));
}

}  // namespace

TEST_F(LifeTest, PagesOnSeveralDisplaysCloseInAnyOrderAndAtTheSessionEnd) {
    static char name[] = "Mode";
    static int context;
    static MFDMODESPECEX modeRecord{name, 1, &context, &Proc};
    pagesAlive = 0;
    messages.clear();
    int id = oapiRegisterMFDMode(modeRecord);
    EXPECT_TRUE(sim::HostLog().empty());  // the current record is no obsolete call
    Add("A");
    sim::StartSession();
    for (int d : {0, 1, 2}) ASSERT_TRUE(sim::OpenDisplay(d, 200, 200, "Mode"));
    EXPECT_EQ(openedFor, &modeRecord);  // the opening record points back to the module's own record
    EXPECT_EQ(pagesAlive, 3);
    EXPECT_TRUE(sim::CloseDisplay(1));
    EXPECT_TRUE(sim::DisplayOpen(0) && sim::DisplayOpen(2));
    EXPECT_TRUE(sim::CloseDisplay(0));
    EXPECT_NE(sim::Draw(2), nullptr);
    ASSERT_TRUE(sim::OpenDisplay(0, 200, 200, "Mode"));
    messages.clear();
    sim::EndSession();
    EXPECT_EQ(pagesAlive, 0);
    EXPECT_EQ(messages, (std::vector<UINT>{OAPI_MSG_MFD_CLOSED, OAPI_MSG_MFD_CLOSED}));
    EXPECT_TRUE(sim::ModeRegistered("Mode"));  // the module stays loaded, its mode registered
    oapiUnregisterMFDMode(id);
}
