// tests/wine/interop_test.cpp — a Windows user and a Linux user in one scene: the test host (Orbiter.exe) with
// flotilla.dll built in the simulator's ABI under wine, and flotilla-host on Linux, through ngircd on
// 127.0.0.1. Each side makes the other's copy with the right class; the Windows page shows the exchange.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "e2e_fixture.h"
#include "support/process.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "wine_host.h"

namespace wine {
namespace {

// Set by the test command: a missing build or wine then fails instead of skipping.
bool Required() { return std::getenv("FLOTILLA_WINDOWS_REQUIRED") != nullptr; }

class WineInterop : public e2e::ServerTest, public ::testing::WithParamInterface<const char*> {
protected:
    static void SetUpTestSuite() {
        if (!WineProgram().empty()) prefix_ = new WinePrefix;
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }

    void SetUp() override {
        build_ = FindWindowsBuild(GetParam());
        std::string why = WineProgram().empty() ? "wine is not installed"
                          : !build_.missing.empty() ? "not built: " + build_.missing
                          : !prefix_->Ready() ? "the wine prefix could not be made" : "";
        if (!why.empty()) {
            if (Required()) FAIL() << why;
            GTEST_SKIP() << why;
        }
        ServerTest::SetUp();
    }

    // The page rows (after the title) that contain text, with their colours.
    static std::vector<std::string> RowsWith(const std::vector<std::string>& page, const std::string& text) {
        std::vector<std::string> out;
        for (size_t i = 1; i < page.size(); ++i)
            if (page[i].find(text) != std::string::npos) out.push_back(page[i]);
        return out;
    }

    static WinePrefix* prefix_;
    WindowsBuild build_;
};

WinePrefix* WineInterop::prefix_ = nullptr;

TEST_P(WineInterop, EachSideHoldsTheOthersCopyAndTheWindowsPageShowsTheExchange) {
    // wendy has a ShuttleA on Windows, 5 km from penny's DeltaGlider on Linux; both have both classes.
    // Neither vessel moves (the test host flies nothing): both stand at rest far from Earth, where a state
    // flown on by its age stays put, so each copy must stand exactly where its owner is.
    e2e::FlightHost::Setup w = User("wendy", "GL-W", 5000);
    w.where = e2e::OrbitPoint{e2e::Vec3{1e9, 5000.0, 0}, e2e::Vec3{0, 0, 0}};
    w.cls = "ShuttleA";
    w.classFiles = {"DeltaGlider", "ShuttleA"};
    e2e::FlightHost::Setup p = User("penny", "GL-P", 0);
    p.where = e2e::OrbitPoint{e2e::Vec3{1e9, 0, 0}, e2e::Vec3{0, 0, 0}};
    p.classFiles = {"DeltaGlider", "ShuttleA"};
    p.motion = false;
    WineHost wendy(build_, w);
    e2e::FlightHost penny(p);
    wendy.Start();
    penny.Start();
    ASSERT_GE(wendy.WaitLog("Joined #TELEMETRY", 0, 60000), 0) << wendy.Dump();
    ASSERT_GE(penny.WaitLog("Joined #TELEMETRY"), 0) << penny.Dump();

    // wendy sends at once (key 5); penny makes her copy and, forced by the first contact, answers.
    wendy.Do("key 6");
    std::string sent = Seen("wendy", ":!Earth ");
    EXPECT_NE(sent.find(" GL-W :ShuttleA [ABS]"), std::string::npos) << sent;
    std::vector<double> n = e2e::MessageNumbers(sent);
    ASSERT_EQ(n.size(), 12u) << sent;
    EXPECT_NEAR(n[0], w.where.pos.x, 1e-3);
    EXPECT_NEAR(n[1], w.where.pos.y, 1e-3);
    EXPECT_NEAR(n[4], w.where.vel.y, 1e-3);
    ASSERT_GE(penny.WaitLog("Parsed: wendy > Earth"), 0) << penny.Dump();
    long parsed = wendy.WaitLog("Parsed: penny > ", 0, 30000);
    ASSERT_GE(parsed, 0) << wendy.Dump();

    std::vector<e2e::VesselState> wendyScene = wendy.State();
    const e2e::VesselState* pennyCopy = e2e::Find(wendyScene, "penny");
    ASSERT_NE(pennyCopy, nullptr) << wendy.Dump();
    EXPECT_EQ(pennyCopy->cls, "DeltaGlider");
    EXPECT_EQ(pennyCopy->body, "Earth");
    ASSERT_NE(e2e::Find(wendyScene, "GL-W"), nullptr);
    std::vector<e2e::VesselState> pennyScene = penny.State();
    const e2e::VesselState* wendyCopy = e2e::Find(pennyScene, "wendy");
    ASSERT_NE(wendyCopy, nullptr) << penny.Dump();
    EXPECT_EQ(wendyCopy->cls, "ShuttleA");
    const e2e::VesselState* pennyOwn = e2e::Find(pennyScene, "GL-P");
    ASSERT_NE(pennyOwn, nullptr);
    EXPECT_NEAR(e2e::Length(pennyCopy->pos - pennyOwn->pos), 0.0, 0.01);
    EXPECT_NEAR(e2e::Separation(wendyScene, "GL-W", "penny"), 5000.0, 0.01);
    EXPECT_NEAR(e2e::Separation(pennyScene, "GL-P", "wendy"), 5000.0, 0.01);

    // The page as drawn on the Windows display: the title, the join in light red, the parse line. The text
    // really lands on the display's device context: its picture is not all black.
    wendy.Do("picture page.bmp");
    std::vector<std::string> page = wendy.Page();
    std::string picture = wendy.ReadFile("page.bmp");
    ASSERT_EQ(picture.size(), 54u + 256 * 256 * 3) << wendy.Dump();
    EXPECT_EQ(picture.substr(0, 2), "BM");
    EXPECT_NE(picture.find_first_not_of('\0', 54), std::string::npos);
    ASSERT_FALSE(page.empty()) << wendy.Dump();
    EXPECT_EQ(page[0], "kestrel's IRC - connected - wendy");
    EXPECT_EQ(RowsWith(page, "Joined #TELEMETRY"), std::vector<std::string>{"#FF8080 Joined #TELEMETRY"});
    EXPECT_FALSE(RowsWith(page, "Parsed: penny > ").empty()) << wendy.Dump();

    // The Windows log is a Windows text file: every line ends in CR LF.
    std::string log = wendy.LogBytes();
    EXPECT_NE(log.find("\"Joined #TELEMETRY\"\r\n"), std::string::npos);
    size_t bareLineFeeds = 0;
    for (size_t i = 0; i < log.size(); ++i) bareLineFeeds += log[i] == '\n' && (i == 0 || log[i - 1] != '\r');
    EXPECT_EQ(bareLineFeeds, 0u);

    // The page came from the plain opening message and passed the newer-class test; at unload the page
    // goes, then the module's own DLL exit unregisters its mode.
    testsupport::ProcessResult done = wendy.Quit();
    EXPECT_EQ(done.exitCode, 0) << done.err;
    EXPECT_NE(done.err.find("host: opened page 'FlotillaMFD' 256x256"), std::string::npos) << done.err;
    EXPECT_EQ(done.err.find("extended opening message"), std::string::npos) << done.err;
    EXPECT_EQ(done.err.find("newer page class"), std::string::npos) << done.err;
    EXPECT_NE(done.err.find("host: unregistered mode 'FlotillaMFD'"), std::string::npos) << done.err;
}

// The test host lives as the simulator does, with the real module in it: pages on several displays closed
// in either order, a scenario vessel deleted at the end of a frame, pause and resume, three sessions in one
// process and the module unloaded and loaded again between two of them. Nothing crashes, every page goes,
// and the host notes the old registration at most once.
TEST_P(WineInterop, TheTestHostRunsSessionsPauseSeveralDisplaysAndReloads) {
    e2e::FlightHost::Setup w = User("wendy", "GL-W", 5000);
    WineHost wendy(build_, w);
    {
        std::ofstream scene(wendy.dir() + "/scene.txt", std::ios::app | std::ios::binary);
        scene << "VESSEL Spare DeltaGlider\r\n  POS 7000000 0 0\r\nEND\r\n";
    }
    wendy.Start();
    ASSERT_GE(wendy.WaitLog("Joined #TELEMETRY", 0, 60000), 0) << wendy.Dump();
    wendy.Do("open 1\nopen 2\nclose 0\nadvance 0.5\nclose 2\nopen 0\nclose 1\ndelete spare\nadvance 0.5");
    std::vector<e2e::VesselState> scene = wendy.State();
    EXPECT_NE(e2e::Find(scene, "GL-W"), nullptr) << wendy.Dump();
    EXPECT_EQ(e2e::Find(scene, "Spare"), nullptr) << wendy.Dump();
    wendy.Do("pause\nadvance 2\nresume\nadvance 0.5\nend-session\nreload\nstart-session\nadvance 1\nstart-session");
    ASSERT_FALSE(wendy.Page().empty()) << wendy.Dump();  // the third session's page draws
    testsupport::ProcessResult done = wendy.Quit(60000);
    EXPECT_EQ(done.exitCode, 0) << done.err;
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = done.err.find(text); at != std::string::npos; at = done.err.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("host: session started"), 3u) << done.err;
    EXPECT_EQ(count("host: session ended"), 3u) << done.err;
    EXPECT_EQ(count("host: registered mode 'FlotillaMFD'"), 2u) << done.err;
    EXPECT_EQ(count("host: unregistered mode 'FlotillaMFD'"), 2u) << done.err;
    EXPECT_EQ(count("host: opened page"), count("host: closed the page")) << done.err;
    EXPECT_EQ(count("host: opened page 'FlotillaMFD' 256x256 on display 2"), 1u) << done.err;
    EXPECT_EQ(count("host: deleted Spare"), 1u) << done.err;
    EXPECT_EQ(count("host: paused"), 1u);
    EXPECT_EQ(count("Obsolete API function used"), 0u) << done.err;
    EXPECT_EQ(done.err.find("crashed"), std::string::npos) << done.err;
}

// Both hosts follow one script and must see the same scene at each "state": the names of the vessels, in
// order. The rules are each host's own code, so this table keeps them in step: a deletion goes at the end of
// the next running frame (never while paused), names are found whatever their case, a session's end destroys
// the world and the next start builds the scene again.
TEST_P(WineInterop, BothHostsSeeTheSameSceneThroughOneScript) {
    const char* script =
        "state\ndelete b\nstate\nadvance 0.5\nstate\npause\ndelete C\nadvance 0.5\nstate\nresume\n"
        "advance 0.5\nstate\nend-session\nstate\nstart-session\nstate\n";
    const std::vector<std::string> expected = {"A", "B", "C", "A", "B", "C", "A", "C", "A", "C", "A", "A", "B", "C"};
    const char* scene =
        "VESSEL A DeltaGlider\r\n  POS 7000000 0 0\r\nEND\r\nVESSEL B DeltaGlider\r\n  POS 7000100 0 0\r\nEND\r\n"
        "VESSEL C DeltaGlider\r\n  POS 7000200 0 0\r\nEND\r\n";
    auto names = [](const std::string& out) {
        std::vector<std::string> found;
        std::istringstream in(out);
        std::string line;
        const std::string key = "{\"name\":\"";
        while (std::getline(in, line))
            if (line.rfind(key, 0) == 0) found.push_back(line.substr(key.size(), line.find('"', key.size()) - key.size()));
        return found;
    };

    e2e::FlightHost::Setup w = User("wendy", "A", 0);
    WineHost wendy(build_, w);
    {
        std::ofstream file(wendy.dir() + "/scene.txt", std::ios::trunc | std::ios::binary);
        file << scene;
    }
    wendy.Start();
    wendy.Do(script);
    testsupport::ProcessResult windows = wendy.Quit(60000);
    EXPECT_EQ(windows.exitCode, 0) << windows.err;
    EXPECT_EQ(names(windows.out), expected) << windows.out << windows.err;

    testsupport::TempDir penny;
    penny.Write("netMFD.ini", "penny\n0\n0\nCLIENT\n127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) + "\n");
    penny.Write("scene.txt", scene);
    penny.Write("script.txt", script);
    testsupport::ProcessResult own = testsupport::RunProcess(
        {FLOTILLA_BINARY_DIR "/flotilla-host", "--headless", "--virtual", "--scenario", "scene.txt", "--script", "script.txt"},
        penny.path(), "", 60000);
    EXPECT_EQ(own.exitCode, 0) << own.err;
    EXPECT_EQ(names(own.out), expected) << own.out << own.err;
}

// The real DLL through three sessions of the Windows test host while a Linux user flies on: in each, its
// state goes out at once and then a poll, each side parses the other, and the earlier session's copy is gone.
// The mode is registered with the current record: the host never notes the old one.
TEST_P(WineInterop, ThreeSessionsEachExchangeWithTheOtherUser) {
    WineHost wendy(build_, User("wendy", "GL-W", 5000));
    e2e::FlightHost penny(User("penny", "GL-P", 0));
    wendy.Start();
    penny.Start();
    ASSERT_GE(wendy.WaitLog("Joined #TELEMETRY", 0, 60000), 0) << wendy.Dump();
    ASSERT_GE(penny.WaitLog("Joined #TELEMETRY"), 0) << penny.Dump();
    wendy.Do("key 6");
    ASSERT_GE(penny.WaitLog("Parsed: wendy > Earth"), 0) << penny.Dump();
    ASSERT_GE(wendy.WaitLog("Parsed: penny > ", 0, 30000), 0) << wendy.Dump();
    for (int session = 2; session <= 3; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        // Longer than the 10 s within which penny honours one poll of wendy's.
        wendy.Do("advance 11");
        size_t wendyFrom = wendy.Log().size();
        size_t pennyFrom = penny.Log().size();
        wendy.Do("end-session\nstart-session");
        EXPECT_GE(penny.WaitLog("Parsed: wendy > Earth", pennyFrom, 20000), 0) << penny.Dump();
        EXPECT_GE(wendy.WaitLog("REQUESTING GLOBAL UPDATE", wendyFrom, 20000), 0) << wendy.Dump();
        EXPECT_GE(wendy.WaitLog("Parsed: penny > ", wendyFrom, 20000), 0) << wendy.Dump();
        std::vector<e2e::VesselState> scene = wendy.State();
        EXPECT_EQ(e2e::CountNamed(scene, "penny"), 1u) << wendy.Dump();
    }
    testsupport::ProcessResult done = wendy.Quit(60000);
    EXPECT_EQ(done.exitCode, 0) << done.err;
    EXPECT_EQ(done.err.find("Obsolete API function used"), std::string::npos) << done.err;
    EXPECT_EQ(done.err.find("crashed"), std::string::npos) << done.err;
}

INSTANTIATE_TEST_SUITE_P(Arch, WineInterop, ::testing::Values("x86", "x64"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace wine
