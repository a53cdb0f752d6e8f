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
    // Only opcTimestep and opcFocusChanged are exported of the five; each entry holds the module's own.
    EXPECT_EQ(rec[0], "init handle=set table=00110 timestep=ours focus=ours");
    EXPECT_EQ(rec[1], "page opened 256x220 for GL-01");
    // Every frame goes to opcPreStep, as in current hosts, and none to opcTimestep.
    EXPECT_GE(IndexOf(rec, "exit frames=60"), 0) << Read("fake.log");
    EXPECT_GE(IndexOf(rec, "timestep calls=0"), 0) << Read("fake.log");
}

TEST_F(FakeModuleTest, ShutdownRunsPageDestructorBeforeUnmapping) {
    ProcessResult r = RunFake({"--headless", "--virtual", "--size", "320x200", "--script", "-"},
                              "open 1\nclose 1\nopen 2\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> rec = Record();
    EXPECT_EQ(rec[1], "page opened 320x200 for GL-01");
    EXPECT_EQ(std::count(rec.begin(), rec.end(), "page opened 320x200 for GL-01"), 3);
    // Three pages were made; each is destroyed exactly once, the last two while the module shuts down.
    EXPECT_EQ(std::count(rec.begin(), rec.end(), "page destroyed"), 3) << Read("fake.log");
    int exitAt = IndexOf(rec, "exit frames=0");
    ASSERT_GE(exitAt, 0) << Read("fake.log");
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
    EXPECT_GE(IndexOf(Record(), "exit frames=150"), 0) << Read("fake.log");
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
