// tests/hostprog/flight_view_test.cpp — the flight view: what its scene panel, plot and keys work out on the
// simulated host, and the real flotilla-host in a tmux terminal, driven by keys and read off the screen.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <regex>
#include <thread>

#include "host_fixture.h"
#include "hostprog/colour_map.h"
#include "hostprog/flight_controls.h"
#include "hostprog/scene_info.h"
#include "sim/sim.h"
#include "support/ngircd.h"

namespace hosttest {
namespace {

using namespace hostprog;

// ---- the scene as the panel and the plot see it, on the simulated host ----------------------------------

constexpr double kLeo = 6771000;  // 400 km above Earth's mean radius

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::Reset();
        sim::SetVirtualClock(true);
    }
    void TearDown() override { sim::Reset(); }
    OBJHANDLE Add(const std::string& name, VECTOR3 pos, VECTOR3 vel = {0, 0, 0}, int ports = 1,
                  const std::string& body = "Earth") {
        sim::NewVessel v;
        v.name = name;
        v.pos = pos;
        v.vel = vel;
        v.ports = ports;
        v.body = body;
        return sim::AddVessel(v);
    }
    const VesselRow& Row(const std::vector<VesselRow>& rows, const std::string& name) {
        for (const VesselRow& r : rows)
            if (r.name == name) return r;
        static VesselRow none;
        ADD_FAILURE() << "no row for " << name;
        return none;
    }
    double Level(const char* name, THGROUP_TYPE g) {
        return oapiGetVesselInterface(oapiGetVesselByName(name))->GetThrusterGroupLevel(g);
    }
};

TEST(ClosingSpeed, IsMinusTheRateOfChangeOfDistance) {
    const struct {
        VECTOR3 dr, dv;
        double closing;
    } cases[] = {
        {{100, 0, 0}, {-2, 0, 0}, 2},    // the other comes straight at us
        {{100, 0, 0}, {3, 0, 0}, -3},    // it draws away
        {{0, -50, 0}, {0, 4, 0}, 4},     // from below, rising toward us
        {{30, 40, 0}, {-3, -4, 0}, 5},   // along the line of sight, 3-4-5
        {{100, 0, 0}, {0, 7, 0}, 0},     // passing across: distance momentarily steady
        {{0, 0, 0}, {1, 1, 1}, 0},       // same place: no direction to close along
    };
    for (const auto& c : cases) EXPECT_NEAR(ClosingSpeed(c.dr, c.dv), c.closing, 1e-12) << c.dr.x << "," << c.dr.y;
}

TEST_F(SceneTest, RowsSeeEveryVesselFromTheFocusVessel) {
    OBJHANDLE a = Add("GL-01", {kLeo, 0, 0}, {0, 7672.5, 0}, 2);
    OBJHANDLE b = Add("GL-02", {kLeo, 30, 40}, {0, 7670.5, 0});
    Add("Lunar", {1737400 + 1000, 0, 0}, {0, 0, 0}, 1, "Moon");
    ASSERT_TRUE(sim::Dock(a, 1, b, 0));
    RemoteCopies remote;
    std::vector<VesselRow> rows = SceneRows(remote);
    ASSERT_EQ(rows.size(), 3u);
    const VesselRow& f = Row(rows, "GL-01");
    EXPECT_TRUE(f.focus);
    EXPECT_EQ(f.mark, '@');
    EXPECT_EQ(f.body, "Earth");
    EXPECT_NEAR(f.altitude, kLeo - sim::BodyRadius(sim::Body("Earth")), 1e-6);
    EXPECT_EQ(f.docks, (std::vector<std::string>{"1>GL-02/0"}));
    const VesselRow& o = Row(rows, "GL-02");
    EXPECT_EQ(o.mark, 'A');
    EXPECT_TRUE(o.relative);
    EXPECT_NEAR(o.distance, 50, 1e-9);
    EXPECT_NEAR(o.closing, 2 * 30.0 / 50, 1e-9);  // 2 m/s slower along y, 30 m ahead along y
    EXPECT_EQ(o.docks, (std::vector<std::string>{"0>GL-01/1"}));
    const VesselRow& m = Row(rows, "Lunar");
    EXPECT_EQ(m.mark, 'B');
    EXPECT_EQ(m.body, "Moon");
    EXPECT_FALSE(m.relative) << "no distance across bodies";
    EXPECT_NEAR(m.altitude, 1000, 1e-6);
}

// The module makes other users' copies with oapiCreateVessel; the scenario's vessels are added directly.
TEST_F(SceneTest, VesselsCreatedDuringTheRunAreMarkedRemote) {
    testsupport::TempDir dir;
    dir.Write("config/DeltaGlider.cfg", "");
    testsupport::ChangeDir cd(dir.path());
    Add("GL-01", {kLeo, 0, 0});
    VESSELSTATUS s = sim::Status(oapiGetVesselByName("GL-01"));
    s.position.y = 100;
    ASSERT_TRUE(oapiCreateVessel("Bob", "DeltaGlider", s));
    RemoteCopies remote;
    remote.Update();
    EXPECT_TRUE(remote.Contains("Bob"));
    EXPECT_FALSE(remote.Contains("GL-01"));
    std::vector<VesselRow> rows = SceneRows(remote);
    EXPECT_TRUE(Row(rows, "Bob").remote);
    EXPECT_FALSE(Row(rows, "GL-01").remote);

    // A copy deleted and made again (the receiver does that for a landed vessel) stays a remote copy, also
    // after the host dropped its old records.
    oapiDeleteVessel(oapiGetVesselByName("Bob"));
    sim::Frame();  // gone at the end of the frame
    sim::ClearRecords();
    ASSERT_TRUE(oapiCreateVessel("Bob", "DeltaGlider", s));
    remote.Update();
    EXPECT_TRUE(Row(SceneRows(remote), "Bob").remote);
}

TEST_F(SceneTest, PlotScaleHoldsTheNearestFewVesselsInARoundNumber) {
    const struct {
        std::vector<VECTOR3> others;
        double range;
    } cases[] = {
        {{}, 1000},                                   // nobody near: a kilometre
        {{{0, 50, 0}}, 100},                          // 50 m ahead
        {{{0, 2000, 0}, {0, -30, 0}}, 5000},          // the farther one counts, with a margin
        {{{3, 0, 0}}, 10},                            // never closer than 10 m
        {{{0, 1800, 0}}, 2000},                       // 1.1 x 1800 fits in 2 km
        {{{0, 1900, 0}}, 5000},                       // 1.1 x 1900 does not
        {{{0, 0, 1900}}, 10},                         // at rest the plot is the x/y plane: z drops out
        {{{0, 10, 0}, {0, 20, 0}, {0, 30, 0}, {0, 40000, 0}}, 50},  // only the nearest three
        {{{0, 60000, 0}}, 1000},                      // beyond 50 km: not on the plot
    };
    for (const auto& c : cases) {
        sim::Reset();
        Add("F", {kLeo, 0, 0});
        int n = 0;
        for (const VECTOR3& o : c.others)
            Add("O" + std::to_string(n++), {kLeo + o.x, o.y, o.z});
        std::vector<VesselRow> rows = SceneRows(RemoteCopies());
        PlotAxes axes = AxesOf(sim::Status(oapiGetVesselByName("F")));
        EXPECT_EQ(PlotRange(rows, axes), c.range) << "first offset " << (c.others.empty() ? 0 : c.others[0].y);
    }
}

TEST_F(SceneTest, PlotAxesFollowTheOrbitOrFallBackToTheBodyPlane) {
    VESSELSTATUS s{};
    s.position = {kLeo, 0, 0};
    s.velocity = {0, 7672.5, 0};
    PlotAxes orbit = AxesOf(s);
    ASSERT_TRUE(orbit.orbital);
    double right = 0, up = 0;
    Project(orbit, {100, 0, 0}, right, up);  // higher
    EXPECT_NEAR(up, 100, 1e-9);
    EXPECT_NEAR(right, 0, 1e-9);
    Project(orbit, {0, 50, 7}, right, up);   // ahead; the out-of-plane part drops out
    EXPECT_NEAR(right, 50, 1e-9);
    EXPECT_NEAR(up, 0, 1e-9);

    s.velocity = {12, 0, 0};  // straight up: no orbital plane
    PlotAxes flat = AxesOf(s);
    EXPECT_FALSE(flat.orbital);
    Project(flat, {3, 4, 5}, right, up);
    EXPECT_EQ(right, 3);
    EXPECT_EQ(up, 4);
}

TEST(TerminalColour, PageColoursKeepTheirHueOnEveryTerminal) {
    const struct {
        COLORREF colour;  // 0x00BBGGRR
        int c256, c16, c8;
    } cases[] = {
        {0xFFFFFF, 231, 15, 7},  // white: connection lines
        {0x00FFFF, 226, 11, 3},  // yellow: "Switched to", private messages
        {0x8080FF, 210, 9, 1},   // light red: joins
        {0x80C0C0, 144, 11, 3},  // pale khaki: chat
        {0x404080, 95, 1, 1},    // dark red: position error
        {0x00C0C0, 142, 11, 3},  // olive: skipped telemetry
        {0x804040, 60, 4, 4},    // dark blue: parsed telemetry
        {0x408040, 65, 2, 2},    // dark green: parsed relative to us
        {0x000000, 16, 0, 0},
        {0x808080, 244, 8, 7},   // grey falls on the grey ramp
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NearestTerminalColour(c.colour, 256), c.c256) << std::hex << c.colour;
        EXPECT_EQ(NearestTerminalColour(c.colour, 16), c.c16) << std::hex << c.colour;
        EXPECT_EQ(NearestTerminalColour(c.colour, 8), c.c8) << std::hex << c.colour;
    }
    EXPECT_EQ(NearestTerminalColour(0x00FFFF, 2), -1) << "no colours: none";
}

TEST_F(SceneTest, DockKeyTakesTheNearestVesselWithin2mAndFirstFreePorts) {
    Add("F", {kLeo, 0, 0}, {}, 3);
    OBJHANDLE near = Add("Near", {kLeo, 1.0, 0}, {}, 2);
    Add("Mid", {kLeo, 1.6, 0});
    Add("Far", {kLeo, 0, 150});
    OBJHANDLE f = oapiGetVesselByName("F");
    ASSERT_TRUE(sim::Dock(f, 0, oapiGetVesselByName("Mid"), 0));  // Mid is docked already: port 0 is taken
    ASSERT_TRUE(sim::Undock(f, 0));
    ASSERT_TRUE(sim::Dock(oapiGetVesselByName("Far"), 0, near, 0));  // Near's port 0 is taken by Far
    FlightControls c;
    EXPECT_EQ(c.DockNearest(), "Docked F port 0 to Near port 1 (1.0 m, 0.00 m/s)");
    EXPECT_EQ(c.DockNearest(), "Docked F port 1 to Mid port 0 (1.6 m, 0.00 m/s)") << "a vessel docked already is passed over";
    EXPECT_EQ(c.DockNearest(), "Too far: Far is 150.0 m away (dock within 2 m)");
    EXPECT_EQ(c.UndockAll(), "Undocked 2 ports of F");
    EXPECT_EQ(c.UndockAll(), "F is not docked");
    EXPECT_FALSE(oapiGetVesselInterface(f)->DockingStatus(0));
    EXPECT_TRUE(oapiGetVesselInterface(near)->DockingStatus(0)) << "only the focus vessel's ports are freed";

    sim::SetFocus(oapiGetVesselByName("Far"));  // its single port holds Near
    Add("Close", {kLeo, 0.5, 150});
    EXPECT_EQ(c.DockNearest(), "Far has no free docking port");
}

TEST_F(SceneTest, ThrustKeysStepClampAndPulse) {
    Add("F", {kLeo, 0, 0});
    Add("G", {kLeo, 10, 0});
    FlightControls c;
    EXPECT_EQ(c.StepThrust(THGROUP_MAIN, 0.1), "F main thrust 10%");
    for (int i = 0; i < 12; ++i) c.StepThrust(THGROUP_MAIN, 0.1);
    EXPECT_EQ(Level("F", THGROUP_MAIN), 1.0);
    EXPECT_EQ(c.StepThrust(THGROUP_MAIN, -0.1), "F main thrust 90%");
    EXPECT_EQ(c.StepThrust(THGROUP_RETRO, -0.1), "F retro thrust 0%");

    EXPECT_EQ(c.Pulse(THGROUP_ATT_UP), "F translation up");
    EXPECT_EQ(Level("F", THGROUP_ATT_UP), 1.0);
    EXPECT_EQ(c.ActivePulse(), THGROUP_ATT_UP);
    sim::Advance(0.4);
    c.Update();
    EXPECT_EQ(Level("F", THGROUP_ATT_UP), 1.0) << "still within the pulse";
    c.Pulse(THGROUP_ATT_LEFT);  // another group ends the first pulse at once
    EXPECT_EQ(Level("F", THGROUP_ATT_UP), 0.0);
    sim::Advance(0.55);
    c.Update();
    EXPECT_EQ(Level("F", THGROUP_ATT_LEFT), 0.0);
    EXPECT_EQ(c.ActivePulse(), -1);

    EXPECT_EQ(c.CutThrust(), "F all thrust cut");
    EXPECT_EQ(Level("F", THGROUP_MAIN), 0.0);
    EXPECT_EQ(c.CycleFocus(), "Focus: G (V on the page tracks it)");
    EXPECT_EQ(c.CycleFocus(), "Focus: F (V on the page tracks it)") << "wraps around";
}

// ---- the real program in a tmux terminal ------------------------------------------------------------------

std::string Which(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// Two vessels 50 m apart far from any body (gravity there is a few micrometres per second squared), so
// that thrust shows as a plain change of speed; a third 500 m off, beyond docking reach.
const char* kDeepSpace =
    "VESSEL GL-01 DeltaGlider\n  POS 0 0 1e10\n  PORTS 1\n  FOCUS\nEND\n"
    "VESSEL GL-02 DeltaGlider\n  POS 0 0 10000000050\nEND\n"
    "VESSEL Far ShuttlePB\n  POS 500 0 1e10\nEND\n";

// One tmux server of its own per test; the program runs in its only pane, in the test's directory.
class TmuxTerminal {
public:
    TmuxTerminal(const std::string& dir, const std::string& hostArgs, int cols, int rows) : dir_(dir) {
        static int counter = 0;
        socket_ = "flotilla-view-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        // The pane reports how the program ended and whether the terminal's modes came back unchanged.
        std::string command = "export TERM=xterm-256color; before=$(stty -g); "
                              "sh -c 'echo $$ > host.pid; exec \"$0\" \"$@\"' " + HostBinary() + " " + hostArgs +
                              "; rc=$?; if [ \"$(stty -g)\" = \"$before\" ]; then t=restored; else t=changed; fi; "
                              "echo \"HOST-EXIT rc=$rc tty=$t\"; sleep 60";
        started_ = Tmux({"new-session", "-d", "-x", std::to_string(cols), "-y", std::to_string(rows), "-c", dir,
                         command}).exitCode == 0;
        socketPath_ = Tmux({"display-message", "-p", "#{socket_path}"}).out;
        while (!socketPath_.empty() && socketPath_.back() == '\n') socketPath_.pop_back();
    }
    // The server leaves its socket file behind; remove it too.
    ~TmuxTerminal() {
        Tmux({"kill-server"});
        if (!socketPath_.empty()) unlink(socketPath_.c_str());
    }
    bool Started() const { return started_; }

    std::string Screen(bool colours = false) {
        std::vector<std::string> args = {"capture-pane", "-p"};
        if (colours) args.push_back("-e");
        return Tmux(args).out;
    }
    // Polls the screen until it holds text (or matches it as a regular expression).
    bool WaitFor(const std::string& text, int timeoutMs = 5000) { return Poll([&](const std::string& s) {
        return s.find(text) != std::string::npos; }, timeoutMs); }
    bool WaitForGone(const std::string& text, int timeoutMs = 5000) { return Poll([&](const std::string& s) {
        return s.find(text) == std::string::npos; }, timeoutMs); }
    bool WaitForMatch(const std::string& pattern, int timeoutMs = 5000) {
        std::regex re(pattern);
        return Poll([&](const std::string& s) { return std::regex_search(s, re); }, timeoutMs);
    }
    // Keys by tmux's names ("Tab") or literal text.
    void Keys(const std::string& keys) { Tmux({"send-keys", keys}); }
    void Type(const std::string& text) { Tmux({"send-keys", "-l", text}); }
    int HostPid() const {
        std::ifstream in(dir_ + "/host.pid");
        int pid = -1;
        in >> pid;
        return pid;
    }
    // The line of the screen that holds text, or "".
    std::string LineWith(const std::string& text, bool colours = false) {
        for (const std::string& l : Lines(Screen(colours)))
            if (l.find(text) != std::string::npos) return l;
        return "";
    }

private:
    template <class Pred>
    bool Poll(Pred ok, int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!ok(Screen())) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return true;
    }
    ProcessResult Tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {Which("tmux"), "-L", socket_, "-f", "/dev/null"});
        return testsupport::RunProcess(args, dir_, "", 5000);
    }
    std::string dir_, socket_, socketPath_;
    bool started_ = false;
};

class FlightViewTest : public HostTest {
protected:
    void SetUp() override {
        if (Which("tmux").empty()) GTEST_SKIP() << "tmux is not installed";
        WriteSettings("Ace");
        Write("scn.txt", kDeepSpace);
        Write("config/DeltaGlider.cfg", "");
    }
    std::unique_ptr<TmuxTerminal> Start(const std::string& args, int cols = 160, int rows = 50) {
        auto t = std::make_unique<TmuxTerminal>(Dir(), args, cols, rows);
        EXPECT_TRUE(t->Started());
        EXPECT_TRUE(t->WaitFor("kestrel's IRC - disconnected - Ace")) << t->Screen();
        return t;
    }
    static double Speed(const std::string& flightLine) {
        std::smatch m;
        if (!std::regex_search(flightLine, m, std::regex(R"( v ([0-9.]+) m/s)"))) return NAN;
        return std::stod(m[1]);
    }
};

TEST_F(FlightViewTest, ShowsThePageInColourAndTheScenePanel) {
    auto t = Start("--scenario scn.txt --no-motion");
    ASSERT_TRUE(t->WaitFor("connect() failed")) << t->Screen();
    t->Type("v");
    ASSERT_TRUE(t->WaitFor("Switched to GL-01")) << t->Screen();
    std::string screen = t->Screen();
    // Title first, the console rows below it in their order.
    EXPECT_LT(screen.find("kestrel's IRC"), screen.find("Connecting..."));
    EXPECT_LT(screen.find("Connecting..."), screen.find("connect() failed"));
    EXPECT_LT(screen.find("connect() failed"), screen.find("Switched to GL-01"));
    // The yellow line is yellow (cube colour 226) on the page's black.
    EXPECT_NE(t->LineWith("Switched to GL-01", true).find("\x1b[38;5;226m\x1b[40mSwitched to GL-01"), std::string::npos)
        << t->LineWith("Switched to GL-01", true);
    EXPECT_NE(t->LineWith("Connecting...", true).find("\x1b[38;5;231m\x1b[40mConnecting..."), std::string::npos);
    // The scene panel: every vessel, seen from the focus vessel.
    EXPECT_TRUE(std::regex_search(t->LineWith("@ GL-01"), std::regex(R"(@ GL-01 +DeltaGlider +Earth .* focus)")))
        << t->LineWith("@ GL-01");
    EXPECT_TRUE(std::regex_search(t->LineWith("A GL-02"), std::regex(R"(A GL-02 +DeltaGlider +Earth .* 50\.0 m +\+0\.00)")))
        << t->LineWith("A GL-02");
    EXPECT_TRUE(std::regex_search(t->LineWith("B Far"), std::regex(R"(B Far +ShuttlePB .* 500\.0 m)")))
        << t->LineWith("B Far");
    EXPECT_NE(screen.find("PLOT +/-1000.0 m"), std::string::npos) << "500 m and 50 m away: a 1 km plot\n" << screen;
    EXPECT_NE(screen.find("up: +y  right: +x (no orbit)"), std::string::npos);
}

TEST_F(FlightViewTest, DockKeyDocksOnlyWithin2mAndUndockKeyFreesIt) {
    {
        auto t = Start("--scenario scn.txt --no-motion");
        t->Type("d");  // GL-02 is 50 m off
        ASSERT_TRUE(t->WaitFor("Too far: GL-02 is 50.0 m away (dock within 2 m)")) << t->Screen();
        EXPECT_EQ(t->Screen().find("0>GL-02/0"), std::string::npos);
        t->Type("q");
        ASSERT_TRUE(t->WaitFor("HOST-EXIT rc=0")) << t->Screen();
    }
    Write("close.txt", "VESSEL GL-01 DeltaGlider\n  POS 0 0 1e10\nEND\n"
                       "VESSEL GL-02 DeltaGlider\n  POS 0 1.5 1e10\nEND\n");
    auto t = Start("--scenario close.txt --no-motion");
    t->Type("d");
    ASSERT_TRUE(t->WaitFor("Docked GL-01 port 0 to GL-02 port 0 (1.5 m, 0.00 m/s)")) << t->Screen();
    EXPECT_NE(t->LineWith("@ GL-01").find("0>GL-02/0"), std::string::npos) << t->LineWith("@ GL-01");
    EXPECT_NE(t->LineWith("A GL-02").find("0>GL-01/0"), std::string::npos) << t->LineWith("A GL-02");
    t->Type("d");  // the only port is taken
    ASSERT_TRUE(t->WaitFor("No vessel to dock with")) << t->Screen();
    t->Type("u");
    ASSERT_TRUE(t->WaitFor("Undocked 1 port of GL-01")) << t->Screen();
    EXPECT_TRUE(t->WaitForGone("0>GL-02/0")) << t->Screen();
}

// Two vessels in a 400 km orbit, GL-02 100 m behind GL-01 and catching up at 0.5 m/s: the panel shows GL-01 in
// GL-02's orbit frame, and the range shrinks as it runs.
TEST_F(FlightViewTest, RendezvousPanelShowsAndUpdates) {
    Write("orbit.txt", "VESSEL GL-01 DeltaGlider\n  POS 6771000 0 0\n  VEL 0 7672.598648 0\nEND\n"
                       "VESSEL GL-02 DeltaGlider\n  POS 6771000 -100 0\n  VEL 0 7673.098648 0\nEND\n");
    auto t = Start("--scenario orbit.txt");
    ASSERT_TRUE(t->WaitFor("TARGET GL-02 (nearest)")) << t->Screen();
    for (const char* text : {"RADIAL    ALONG    CROSS", "closing +0.5", "TARGET FRAME +/-", "up radial  right along",
                             "w s ] [  main/retro (prograde hold)", "i k radial out/in  j l anti/normal",
                             "o b fore/aft  x cut  d dock  t target"})
        EXPECT_TRUE(t->WaitFor(text)) << text << "\n" << t->Screen();
    auto along = [&]() {
        std::smatch m;
        std::string line = t->LineWith("pos m");
        if (!std::regex_search(line, m, std::regex(R"(pos m +[-+][0-9.]+ +\+([0-9.]+))"))) return -1.0;
        return std::stod(m[1]);
    };
    double first = along();
    EXPECT_GT(first, 95) << t->LineWith("pos m");
    EXPECT_LT(first, 100.1) << t->LineWith("pos m");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    double later = along();
    EXPECT_LT(later, first - 0.4) << "the panel follows the approach: " << t->LineWith("pos m");
    EXPECT_TRUE(std::regex_search(t->LineWith("vel m/s"), std::regex(R"(vel m/s +[-+][0-9.]+ +-0\.50 +\+0\.00)")))
        << t->LineWith("vel m/s");
    t->Type("t");
    ASSERT_TRUE(t->WaitFor("Target: GL-02")) << t->Screen();
    EXPECT_TRUE(t->WaitForGone("(nearest)")) << t->Screen();
}

TEST_F(FlightViewTest, ThrustKeysShowOnTheFlightLineAndChangeTheSpeed) {
    auto t = Start("--scenario scn.txt");
    ASSERT_TRUE(t->WaitFor("main   0%")) << t->Screen();
    EXPECT_NEAR(Speed(t->LineWith("main ")), 0.0, 0.05);
    t->Type("ww");
    ASSERT_TRUE(t->WaitFor("main  20% [#----]")) << t->Screen();
    // 4 m/s^2 toward GL-02, 50 m ahead along +z: the speed grows and the two close.
    ASSERT_TRUE(t->WaitForMatch(R"( v ([1-9]|0\.[3-9])[0-9.]* m/s)")) << t->Screen();
    EXPECT_TRUE(t->WaitForMatch(R"(A GL-02 .* m +\+(0\.[1-9]|[1-9]))")) << t->LineWith("A GL-02");
    t->Type("]");
    EXPECT_TRUE(t->WaitFor("retro  10%")) << t->Screen();
    t->Type("x");
    ASSERT_TRUE(t->WaitFor("GL-01 all thrust cut")) << t->Screen();
    ASSERT_TRUE(t->WaitFor("main   0%")) << t->Screen();
    double coasting = Speed(t->LineWith("main "));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_NEAR(Speed(t->LineWith("main ")), coasting, 0.05) << "no thrust, no change";
    t->Type("i");
    EXPECT_TRUE(t->WaitFor("rcs up")) << t->Screen();
    EXPECT_TRUE(t->WaitFor("rcs -")) << "the pulse ends by itself\n" << t->Screen();
}

TEST_F(FlightViewTest, TabMovesTheFocusAndHelpListsTheKeys) {
    auto t = Start("--scenario scn.txt --no-motion");
    t->Keys("Tab");
    ASSERT_TRUE(t->WaitFor("Focus: GL-02")) << t->Screen();
    EXPECT_TRUE(t->WaitFor("@ GL-02")) << t->Screen();
    EXPECT_TRUE(std::regex_search(t->LineWith("A GL-01"), std::regex(R"(50\.0 m)"))) << t->LineWith("A GL-01");
    t->Type("h");
    ASSERT_TRUE(t->WaitFor("KEYS")) << t->Screen();
    for (const char* line : {"main thrust up / down 10%", "retro thrust up / down 10%", "translate up / down / left / right",
                             "cut all thrust", "next focus vessel", "dock with the nearest vessel: within 2 m",
                             "next rendezvous target",
                             "undock every port", "flotilla-page-N.png", "quit"})
        EXPECT_NE(t->Screen().find(line), std::string::npos) << line;
    t->Type("?");
    EXPECT_TRUE(t->WaitForGone("KEYS")) << t->Screen();
}

TEST_F(FlightViewTest, SnapshotKeyWritesNumberedPictures) {
    auto t = Start("--scenario scn.txt --no-motion");
    t->Type("p");
    ASSERT_TRUE(t->WaitFor("Wrote flotilla-page-1.png")) << t->Screen();
    t->Type("p");
    ASSERT_TRUE(t->WaitFor("Wrote flotilla-page-2.png")) << t->Screen();
    std::string png = Read("flotilla-page-2.png");
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(FlightViewTest, QuitAndTerminationRestoreTheTerminal) {
    for (bool signal : {false, true}) {
        auto t = Start("--scenario scn.txt --no-motion");
        if (signal) kill(t->HostPid(), SIGTERM);
        else t->Type("q");
        ASSERT_TRUE(t->WaitFor("HOST-EXIT rc=0 tty=restored")) << (signal ? "SIGTERM\n" : "q\n") << t->Screen();
        EXPECT_EQ(t->Screen().find("kestrel's IRC"), std::string::npos) << "back on the main screen";
    }
}

TEST_F(FlightViewTest, ReadsAt80x24) {
    auto t = Start("--scenario scn.txt --no-motion", 80, 24);
    ASSERT_TRUE(t->WaitFor("connect() failed")) << t->Screen();
    std::vector<std::string> lines = Lines(t->Screen());
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0].rfind("kestrel's IRC - disconnected - Ace", 0), 0u);
    EXPECT_NE(lines[1].find("SCENE  3 vessels"), std::string::npos);
    EXPECT_EQ(lines[22].rfind("GL-01", 0), 0u) << "the flight line\n" << t->Screen();
    EXPECT_NE(lines[22].find(" v 0.0 m/s"), std::string::npos) << lines[22];
    EXPECT_NE(lines[23].find("h help  q quit"), std::string::npos) << lines[23];
    for (const char* text : {"A GL-02", "dist 50.0 m", "B Far", "PLOT"})
        EXPECT_NE(t->Screen().find(text), std::string::npos) << text << "\n" << t->Screen();
    for (const std::string& l : lines) EXPECT_LE(l.size(), 80u);
}

// Two users on a real server: Bee's copy shows in Ace's session panel as placed moments ago, then, once Bee
// has quit, as stale; key V on that copy warns before it tracks it.
TEST_F(FlightViewTest, SessionPanelShowsAUsersCopyAsLeftWhenItsOwnerQuits) {
    if (testsupport::NgircdServer::Program().empty()) GTEST_SKIP() << "ngircd is not installed";
    testsupport::NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.error();
    std::string word = "127.0.0.1:" + std::to_string(server.port());
    Write("netMFD.ini", "Ace\n0\n0\nCLIENT\n" + word + "\n");
    auto t = Start("--scenario scn.txt --no-motion");
    ASSERT_TRUE(t->WaitFor("SESSION  0 other users")) << t->Screen();
    ASSERT_TRUE(t->WaitFor("Joined #TELEMETRY", 15000)) << t->Screen();

    // Bee, 1 km from GL-01, sends its state four times 4 s apart (as an owner in server mode would, only
    // faster), then quits.
    testsupport::TempDir bee;
    bee.Write("netMFD.ini", "Bee\n0\n0\nCLIENT\n" + word + "\n");
    bee.Write("scn.txt", "VESSEL GL-07 DeltaGlider\n  POS 0 1000 1e10\nEND\n");
    bee.Write("config/DeltaGlider.cfg", "");  // for the copy of GL-01: without it the host would end
    testsupport::ChildProcess host({HostBinary(), "--headless", "--no-motion", "--scenario", "scn.txt", "--script", "-"},
                                   bee.path());
    host.Write("wait-log Joined #TELEMETRY 20\n");
    for (int i = 0; i < 4; ++i) host.Write("key 6\nadvance 4\n");
    host.Write("quit\n");
    ASSERT_TRUE(t->WaitForMatch(R"(Bee +DeltaGlider +1000\.0 m)", 20000)) << t->Screen();
    EXPECT_TRUE(t->WaitForMatch(R"(placed [0-9] s ago)")) << t->Screen();
    EXPECT_NE(t->Screen().find("SESSION  1 other user"), std::string::npos) << t->Screen();
    testsupport::ProcessResult r = host.Wait(30000);
    ASSERT_EQ(r.exitCode, 0) << r.err << bee.Read("flotilla.log");
    EXPECT_EQ(t->Screen().find("STALE"), std::string::npos) << "fresh while its owner sends\n" << t->Screen();

    // The copy has the focus: V warns and leaves the page alone; V again tracks it.
    for (int i = 0; i < 3; ++i) t->Keys("Tab");
    ASSERT_TRUE(t->WaitFor("Focus: Bee")) << t->Screen();
    t->Type("v");
    ASSERT_TRUE(t->WaitFor("Bee is another user's copy: V would send it as your vessel")) << t->Screen();
    EXPECT_EQ(t->Screen().find("Switched to Bee"), std::string::npos);
    t->Type("v");
    EXPECT_TRUE(t->WaitFor("Switched to Bee")) << t->Screen();

    // Bee quit: the module said so, and the panel shows the copy, which stays, as left.
    EXPECT_TRUE(t->WaitForMatch(R"(LEFT - placed [0-9]+ s ago)", 10000)) << t->Screen();
    EXPECT_NE(t->Screen().find("SESSION  1 other user"), std::string::npos) << t->Screen();
}

TEST_F(HostTest, HelpDocumentsTheFlightViewKeysAndSnapshots) {
    ProcessResult r = Host({"--help"});
    ASSERT_EQ(r.exitCode, 0);
    for (const char* text : {"--snapshot FILE", "snapshot FILE [DISPLAY]", "Tab", "within 2 m", "0.5 m/s relative speed", "flotilla-page-N.png",
                             "\"remote\" are\nother users' copies", "oapiCreateVessel"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace hosttest
