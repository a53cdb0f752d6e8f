// tests/hostprog/module_process_test.cpp — flotilla-host driving a stand-in plug-in that records what it is given:
// the callback table, frames, page size, keys, the order of shutdown, wait-log and the terminal view.
#include <signal.h>

#include <algorithm>

#include "host_fixture.h"

namespace hosttest {
namespace {

class FakeModuleTest : public HostTest {
protected:
    ProcessResult RunFake(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), {"--module", FAKE_MODULE_PATH});
        return Host(args, input);
    }
    std::vector<std::string> Record() const { return Lines(Read("fake.log")); }
    int IndexOf(const std::vector<std::string>& lines, const std::string& line) const {
        auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
    }
};

TEST_F(FakeModuleTest, CallbackTableIsFilledBeforeInitAndFramesRunAt60PerSecond) {
    ProcessResult r = RunFake({"--headless", "--virtual", "--run-for", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> rec = Record();
    ASSERT_FALSE(rec.empty());
    // All but opcTimeAccChanged are exported of the five; each entry holds the module's own.
    EXPECT_EQ(rec[0], "init handle=set table=11110 timestep=ours focus=ours");
    // The session starts with its vessels in place and the clock at 0, then the page opens.
    EXPECT_EQ(rec[1], "viewport open 1024x768 t=0 vessels=1");
    EXPECT_EQ(rec[2], "page opened 256x220 for GL-01");
    // Every frame goes to opcPreStep, as in current hosts, and none to opcTimestep: three start-up frames of
    // 0.01 s, then 59 of 1/60 s reach a second.
    EXPECT_GE(IndexOf(rec, "exit frames=62"), 0) << Read("fake.log");
    EXPECT_GE(IndexOf(rec, "timestep calls=0"), 0) << Read("fake.log");
}

TEST_F(FakeModuleTest, ShutdownRunsPageDestructorBeforeUnmapping) {
    ProcessResult r = RunFake({"--headless", "--virtual", "--size", "320x200", "--script", "-"},
                              "open 1\nclose 1\nopen 2\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> rec = Record();
    EXPECT_EQ(rec[2], "page opened 320x200 for GL-01");
    EXPECT_EQ(std::count(rec.begin(), rec.end(), "page opened 320x200 for GL-01"), 3);
    // Three pages were made; each is destroyed exactly once, the last two when the session ends, before the
    // module shuts down.
    EXPECT_EQ(std::count(rec.begin(), rec.end(), "page destroyed"), 3) << Read("fake.log");
    int exitAt = IndexOf(rec, "exit frames=0");
    ASSERT_GE(exitAt, 0) << Read("fake.log");
    EXPECT_LT(IndexOf(rec, "viewport close"), exitAt);
    EXPECT_EQ(rec[exitAt - 2], "page destroyed");
    EXPECT_EQ(rec.back(), "exit done");
    EXPECT_EQ(r.signal, 0);
}

TEST_F(FakeModuleTest, PageOutputConvertsColoursAndSkipsEmptyRows) {
    ProcessResult r = RunFake({"--headless", "--virtual"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "fake page\n#FF0000 red row\n#0000FF blue row\n#80FF00 two lines\n");
}

TEST_F(FakeModuleTest, PageOfAClosedDisplayPrintsNothing) {
    ProcessResult r = RunFake({"--headless", "--virtual", "--script", "-"}, "page 1\nclose\npage\nopen\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "fake page\n#FF0000 red row\n#0000FF blue row\n#80FF00 two lines\n");
}

TEST_F(FakeModuleTest, WaitLogFindsTextWithBlanksInHostTime) {
    // The module logs "fake tick 120" in frame 120 (2 s) and "fake tick 180" in frame 180 (3 s).
    ProcessResult found = RunFake({"--headless", "--virtual", "--script", "-"}, "wait-log fake tick 120 5\nquit\n");
    EXPECT_EQ(found.exitCode, 0) << found.err;
    EXPECT_GE(IndexOf(Record(), "exit frames=120"), 0) << "wait-log must stop at the frame that wrote the line\n"
                                                        << Read("fake.log");

    std::filesystem::remove(std::filesystem::path(Dir()) / "fake.log");
    ProcessResult late = RunFake({"--headless", "--virtual", "--script", "-"}, "wait-log fake tick 180 2.5\n");
    EXPECT_EQ(late.exitCode, 4);
    EXPECT_NE(late.err.find("script:1: wait-log: no line containing 'fake tick 180'"), std::string::npos)
        << late.err;
    EXPECT_GE(IndexOf(Record(), "exit frames=152"), 0) << Read("fake.log");  // three start-up frames of 0.01 s
}

TEST_F(FakeModuleTest, KeyCommandReachesDisplayZero) {
    ProcessResult r = RunFake({"--headless", "--virtual", "--script", "-"}, "key 47\nkey 5\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> rec = Record();
    EXPECT_GE(IndexOf(rec, "key 47"), 0);
    EXPECT_GE(IndexOf(rec, "key 5"), 0);
}

TEST_F(FakeModuleTest, TerminalViewDrawsInColourAndPassesKeys) {
    // The view writes the terminal's own sequences: pin a 256-colour xterm, where red is cube colour 196
    // and blue 21, each set on the page's black background.
    setenv("TERM", "xterm-256color", 1);
    testsupport::ChildProcess host({HostBinary(), "--module", FAKE_MODULE_PATH}, Dir());
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(host.WaitForOutput("\x1b[38;5;196m\x1b[40mred row")) << host.Output();
    ASSERT_TRUE(host.WaitForOutput("\x1b[38;5;21m\x1b[40mblue row")) << host.Output();
    EXPECT_NE(host.Output().find("fake page"), std::string::npos);
    ASSERT_TRUE(host.Write("58RCVxrcv"));
    auto keyCount = [&] {
        std::vector<std::string> rec = Record();
        return std::count_if(rec.begin(), rec.end(), [](const std::string& l) { return l.rfind("key ", 0) == 0; });
    };
    for (int i = 0; i < 300 && keyCount() < 8; ++i) usleep(10000);
    ASSERT_TRUE(host.Write("q"));
    ProcessResult r = host.Wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> keys;
    for (const std::string& l : Record())
        if (l.rfind("key ", 0) == 0) keys.push_back(l);
    EXPECT_EQ(keys, (std::vector<std::string>{"key 6", "key 9", "key 19", "key 46", "key 47", "key 19", "key 46",
                                              "key 47"}));
    EXPECT_NE(r.out.find("\x1b[?1049l"), std::string::npos) << "the main screen is restored on the way out";
}

TEST_F(FakeModuleTest, TerminationSignalEndsTheRunCleanly) {
    testsupport::ChildProcess host({HostBinary(), "--module", FAKE_MODULE_PATH, "--headless", "--run-for", "600",
                                    "--script", "-"},
                                   Dir());
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(host.Write("page\n"));
    std::string line;
    ASSERT_TRUE(host.ReadLine(line));
    host.Signal(SIGTERM);
    ProcessResult r = host.Wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Record().back(), "exit done");
}

}  // namespace
}  // namespace hosttest

namespace hosttest {
namespace {

// The host's life cycle as the real one lives it: sessions, pause, deletion at the end of a frame, reloading.
class HostLifeTest : public FakeModuleTest {
protected:
    int Count(const std::vector<std::string>& lines, const std::string& line) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
};

TEST_F(HostLifeTest, ThreeSessionsInOneProcessEachStartAtZeroAndEndClean) {
    ProcessResult r = RunFake({"--headless", "--virtual", "--script", "-"},
                              "advance 5\nend-session\nstate\nstart-session\nadvance 1\nstart-session\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> rec = Record();
    EXPECT_EQ(Count(rec, "viewport open 1024x768 t=0 vessels=1"), 3) << Read("fake.log");
    EXPECT_EQ(Count(rec, "viewport close"), 3);  // the last at the program's end
    EXPECT_EQ(Count(rec, "page destroyed"), 3);
    EXPECT_EQ(Count(rec, "exit done"), 1);      // loaded once for all three
    // Between sessions the world is gone; the last session has its scene again.
    EXPECT_EQ(Lines(r.out)[0].rfind("{\"name\":\"GL-01\"", 0), 0u) << r.out;
    // Commands that need the scene are refused between sessions.
    ProcessResult idle = RunFake({"--headless", "--virtual", "--script", "-"}, "end-session\nadvance 1\n");
    EXPECT_EQ(idle.exitCode, 4);
    EXPECT_NE(idle.err.find("script:2: no session is running"), std::string::npos) << idle.err;
}

TEST_F(HostLifeTest, PauseStopsTheFramesForAsLongAsItLasts) {
    ProcessResult r = RunFake({"--headless", "--virtual", "--script", "-"}, "advance 1\npause\nadvance 600\nresume\nadvance 1\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> rec = Record();
    EXPECT_GE(IndexOf(rec, "pause frames=62"), 0) << Read("fake.log");
    EXPECT_GE(IndexOf(rec, "resume frames=62"), 0) << Read("fake.log");  // not one frame in ten minutes
    EXPECT_GE(IndexOf(rec, "exit frames=122"), 0) << Read("fake.log");
}

TEST_F(HostLifeTest, DeletedVesselGoesAtTheEndOfTheNextFrameAfterTheModuleHears) {
    Write("scene.txt", "VESSEL A DeltaGlider\n POS 7000000 0 0\nEND\nVESSEL B DeltaGlider\n POS 7000100 0 0\nEND\n");
    ProcessResult r = RunFake({"--headless", "--virtual", "--scenario", "scene.txt", "--script", "-"},
                              "delete b\nstate\nadvance 0.01\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> out = Lines(r.out);
    // Still there until the frame ends (found by name whatever the letter case), then gone.
    ASSERT_GE(out.size(), 3u) << r.out;
    EXPECT_EQ(out[1].rfind("{\"name\":\"B\"", 0), 0u) << r.out;
    EXPECT_EQ(out[2].rfind("{\"name\":\"A\"", 0), 0u) << r.out;
    EXPECT_EQ(out[3].rfind("{\"name\":\"A\"", 0), std::string::npos) << r.out;
    EXPECT_GE(IndexOf(Record(), "delete B alive"), 0) << Read("fake.log");
}

TEST_F(HostLifeTest, AVesselClassWithoutAFileEndsTheProgram) {
    Write("config/vessels/ships/probe.cfg", "ClassName = Probe\n");
    ProcessResult made = RunFake({"--headless", "--virtual", "--script", "-"}, "key 30\nstate\n");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(made.out.find("{\"name\":\"Made\",\"class\":\"Ships\\\\Probe\""), std::string::npos) << made.out;

    std::filesystem::remove(std::filesystem::path(Dir()) / "config/vessels/ships/probe.cfg");
    Write("config/Probe.cfg", "ClassName = Probe\n");  // not where Ships\Probe is looked for
    ProcessResult r = RunFake({"--headless", "--virtual", "--script", "-"}, "key 30\nstate\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(">>> TERMINATING <<< vessel class not found: Ships\\Probe"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Made"), std::string::npos);
}

TEST_F(HostLifeTest, ReloadUnloadsAndLoadsBetweenSessionsAndTheOldRegistrationIsNotedOnce) {
    ProcessResult r = RunFake({"--headless", "--virtual", "--script", "-"},
                              "advance 1\nend-session\nreload\nstart-session\nadvance 1\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> rec = Record();
    EXPECT_EQ(Count(rec, "exit done"), 2) << Read("fake.log");
    EXPECT_EQ(Count(rec, "init handle=set table=11110 timestep=ours focus=ours"), 2);
    // The module's state went with the unload: frames count from 0 again.
    EXPECT_GE(IndexOf(rec, "exit frames=62"), 0);
    EXPECT_EQ(Count(rec, "exit frames=62"), 2) << Read("fake.log");
    size_t first = r.err.find("Obsolete API function used");
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Obsolete API function used", first + 1), std::string::npos) << r.err;

    ProcessResult busy = RunFake({"--headless", "--virtual", "--script", "-"}, "reload\n");
    EXPECT_EQ(busy.exitCode, 4);
    EXPECT_NE(busy.err.find("only between sessions"), std::string::npos) << busy.err;
}

TEST_F(HostLifeTest, PagesOnSeveralDisplaysOpenAndCloseInAnyOrder) {
    ProcessResult r = RunFake({"--headless", "--virtual", "--script", "-"},
                              "open 1\nopen 3\nclose 0\npage 3\nclose 3\nopen 0\npage 1\nclose 1\npage 0\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), 'f'), 4) << r.out;  // "fake page" three times and the exit page
    EXPECT_EQ(Count(Record(), "page destroyed"), 4);
}

}  // namespace
}  // namespace hosttest
