// tests/e2e/demo_test.cpp — the one-command demo (scripts/demo.sh) without a terminal: the wingman's copy appears
// in the user's scene and moves, the page fills, and nothing of the demo is left running afterwards.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "e2e_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A process's command line, empty once it has gone. Read with read(2): a process that exits while it is read
// makes the read fail with ESRCH, which an istreambuf_iterator would throw out of the test.
std::string CommandLineOf(const fs::path& proc) {
    std::string cmdline;
    int fd = open((proc / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return cmdline;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) cmdline.append(buf, static_cast<size_t>(n));
    close(fd);
    return cmdline;
}

// Processes that belong to a demo directory: their command line names it or they work inside it.
std::vector<std::string> ProcessesOf(const std::string& dir) {
    std::vector<std::string> found;
    std::error_code ec;
    // Stepped with an error code: processes come and go while /proc is listed.
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& e = *it;
        std::string pid = e.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(getpid())) continue;
        std::string cmdline = CommandLineOf(e.path());
        for (char& c : cmdline)
            if (c == '\0') c = ' ';
        std::error_code gone;
        std::string cwd = fs::read_symlink(e.path() / "cwd", gone).string();
        if (cmdline.find(dir) != std::string::npos || (!gone && cwd.rfind(dir, 0) == 0))
            found.push_back(pid + ": " + cmdline);
    }
    return found;
}

class DemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (testsupport::NgircdServer::Program().empty()) GTEST_SKIP() << "ngircd is not installed";
    }
    std::unique_ptr<testsupport::ChildProcess> StartDemo(const std::string& seconds) {
        return std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{"/bin/bash", FLOTILLA_SOURCE_DIR "/scripts/demo.sh", "--dir", dir_.path(),
                                     "--build", FLOTILLA_BINARY_DIR, "--headless-for", seconds},
            dir_.path());
    }
    std::string UserLog() const { return dir_.Read("user/flotilla.log"); }
    // Seconds until the user's log shows the wingman's copy; -1 after timeoutSeconds.
    double UntilTheWingmanAppears(const Stopwatch& clock, double timeoutSeconds) const {
        while (clock.Seconds() < timeoutSeconds) {
            if (UserLog().find("\"Parsed: Wingm > ") != std::string::npos) return clock.Seconds();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    testsupport::TempDir dir_;
};

TEST_F(DemoTest, TheWingmansCopyAppearsAndMovesAndNothingIsLeftRunning) {
    Stopwatch clock;
    auto demo = StartDemo("20");
    double appeared = UntilTheWingmanAppears(clock, 20);
    std::printf("the wingman's copy appeared %.1f s after the demo started\n", appeared);
    RecordProperty("wingman_appears_s", std::to_string(appeared));
    testsupport::ProcessResult r = demo->Wait(60000);
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_GE(appeared, 0) << UserLog();

    // The state of every vessel, then the page (the headless run prints them in that order).
    std::vector<VesselState> scene = ParseState(r.out);
    ASSERT_EQ(scene.size(), 2u) << r.out;
    const VesselState* wingman = Find(scene, "Wingman");
    ASSERT_NE(wingman, nullptr) << r.out;
    EXPECT_EQ(wingman->cls, "DeltaGlider");
    // The wingman is exactly 5 km behind on the same orbit, both placed by UTC. Its copy is placed from states
    // flown on by their age to the moment they are set, so it is seen where the wingman is.
    double apart = Separation(scene, "GL-01", "Wingman");
    std::printf("the wingman's copy is %.1f m from GL-01\n", apart);
    RecordProperty("wingman_apart_m", std::to_string(apart));
    EXPECT_NEAR(apart, 5000, 50) << r.out;
    size_t title = r.out.find("kestrel's IRC - connected - Kestrel\n");
    ASSERT_NE(title, std::string::npos) << r.out;
    std::string page = r.out.substr(title);
    EXPECT_NE(page.find("\n#FF8080 Joined #TELEMETRY\n"), std::string::npos) << page;
    EXPECT_NE(page.find("\n#408040 Parsed: Wingm > Kestr ("), std::string::npos) << page;
    // Moved again after it appeared: the wingman's second send.
    std::string log = UserLog();
    size_t moves = 0;
    for (size_t at = 0; (at = log.find("\"Parsed: Wingm > Kestr (", at)) != std::string::npos; ++at) ++moves;
    EXPECT_GE(moves, 2u) << log;
    // The wingman has the user's copy too, and fired nothing that would move it off the shared orbit.
    std::string wingLog = dir_.Read("wingman/flotilla.log");
    EXPECT_NE(wingLog.find("\"Parsed: Kestr > "), std::string::npos) << wingLog;
    EXPECT_EQ(wingLog.find("\"Forceupdate: thrusting\""), std::string::npos) << wingLog;

    EXPECT_EQ(ProcessesOf(dir_.path()), std::vector<std::string>{});
}

// Ctrl-C, kill and a closing terminal all end the demo, and with it the wingman and the server.
class DemoSignalTest : public DemoTest, public ::testing::WithParamInterface<int> {};

TEST_P(DemoSignalTest, StopsEverything) {
    Stopwatch clock;
    auto demo = StartDemo("120");
    ASSERT_GE(UntilTheWingmanAppears(clock, 20), 0) << UserLog();
    ASSERT_GE(ProcessesOf(dir_.path()).size(), 4u);  // the server, the wingman's shell and host, the user's host
    demo->Signal(GetParam());
    Stopwatch stopping;
    testsupport::ProcessResult r = demo->Wait(15000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 128 + GetParam()) << r.err;
    EXPECT_LT(stopping.Seconds(), 10.0);
    EXPECT_EQ(ProcessesOf(dir_.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, DemoSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "Interrupt"
                                                : info.param == SIGTERM ? "Terminate" : "HangUp");
                         });

// The demo as a user runs it, in a terminal (tmux): the flight view shows the wingman's messages on the page;
// q, or the terminal going away, ends it and everything it started.
class DemoTerminalTest : public DemoTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DemoTest::SetUp();
        if (IsSkipped()) return;
        if (testsupport::RunProcess({"/bin/sh", "-c", "command -v tmux"}, "").exitCode != 0)
            GTEST_SKIP() << "tmux is not installed";
        socket_ = "flotilla-e2e-" + std::to_string(getpid());
    }
    void TearDown() override {
        if (!socket_.empty()) Tmux({"kill-server"});
    }
    testsupport::ProcessResult Tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/env", "tmux", "-L", socket_});
        return testsupport::RunProcess(args, dir_.path(), "", 10000);
    }
    std::string Screen() { return Tmux({"capture-pane", "-p", "-t", "demo"}).out; }
    std::string socket_;
};

TEST_P(DemoTerminalTest, TheFlightViewShowsTheWingmanAndQuittingStopsEverything) {
    const bool closeTerminal = GetParam();
    std::string command = "bash " FLOTILLA_SOURCE_DIR "/scripts/demo.sh --dir " + dir_.path() +
                          " --build " FLOTILLA_BINARY_DIR;
    ASSERT_EQ(Tmux({"new-session", "-d", "-s", "demo", "-x", "132", "-y", "50", command}).exitCode, 0);
    Stopwatch clock;
    std::string screen;
    while (clock.Seconds() < 20 && (screen = Screen()).find("Parsed: Wingm > ") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_NE(screen.find("Parsed: Wingm > "), std::string::npos) << screen << UserLog();
    EXPECT_NE(screen.find("kestrel's IRC - connected - Kestrel"), std::string::npos) << screen;
    // The wingman's copy is the rendezvous target, seen on the same orbit about 5 km away.
    while (clock.Seconds() < 25 && (screen = Screen()).find("TARGET Wingman (nearest)") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(screen.find("TARGET Wingman (nearest)"), std::string::npos) << screen;
    EXPECT_NE(screen.find("RADIAL    ALONG    CROSS"), std::string::npos) << screen;
    ASSERT_GE(ProcessesOf(dir_.path()).size(), 4u);

    if (closeTerminal) Tmux({"kill-server"});
    else Tmux({"send-keys", "-t", "demo", "q"});
    // The demo's clean-up takes a moment after the view has gone.
    std::vector<std::string> left = ProcessesOf(dir_.path());
    for (Stopwatch stopping; !left.empty() && stopping.Seconds() < 10; left = ProcessesOf(dir_.path()))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(left, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ends, DemoTerminalTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "TerminalCloses" : "KeyQ");
});

}  // namespace
}  // namespace e2e
