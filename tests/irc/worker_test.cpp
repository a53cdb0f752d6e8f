// tests/irc/worker_test.cpp — the network worker: name lookups that take their time while frames go on,
// unloading in the middle of a lookup or a connect, a server that stops reading, and the keep-alive that
// answers the server while no frames run (the host paused, between sessions), against a scripted server and
// against ngircd. Also built with ThreadSanitizer (scripts/test.sh).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/entry.h"
#include "core/state.h"
#include "irc/irc.h"
#include "irc/worker.h"
#include "irc_fixture.h"
#include "sim/sim.h"
#include "support/irc_client.h"
#include "support/ngircd.h"
#include "support/socket_probe.h"

namespace irctest {
namespace {

using flotilla::kWhite;

// A stand-in for the system's lookup that takes as long as the test wants: it answers 127.0.0.1 with the
// port asked for once released, or gives up when the worker is told to stop.
std::atomic<bool> lookupReleased{false};
std::atomic<bool> lookupCancelled{false};
std::atomic<int> lookupsStarted{0};

bool HeldLookup(const char* host, int port, flotilla::NetAddress* addr, char* failure, int size) {
    ++lookupsStarted;
    while (!lookupReleased) {
        if (flotilla::WorkerStopping()) {
            lookupCancelled = true;
            snprintf(failure, static_cast<size_t>(size), "%s", "cancelled");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return flotilla::NetNumericAddress("127.0.0.1", port, addr);
}

class Worker : public IrcModuleTest {
protected:
    static int OpenFiles() {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
        return n;
    }
    void SetUpFiles() override {
        lookupReleased = lookupCancelled = false;
        lookupsStarted = 0;
        flotilla::SetLookupFunction(&HeldLookup);
        serverWord_ = "irc.flotilla.test:" + std::to_string(server_.port());
        IrcModuleTest::SetUpFiles();
    }
    void TearDown() override {
        IrcModuleTest::TearDown();
        flotilla::SetLookupFunction(nullptr);
    }
    std::vector<std::string> Opening() {
        std::vector<std::string> lines = Pieces(flotilla::bannerText);
        lines.push_back("Connecting...");
        lines.push_back("Socket open.");
        return lines;
    }
};

// Frames go on while the name is looked up; the attempt's lines come in their usual order once it ends.
TEST_F(Worker, NameLookupRunsWhileFramesGoOn) {
    AddShip("GL-01");
    sim::OpenDisplay(0, 256, 220);
    ASSERT_TRUE(RunUntil([] { return lookupsStarted > 0; }, 5));
    Run(20.0);  // twenty seconds of frames: no second attempt while one is under way
    EXPECT_EQ(lookupsStarted, 1);
    EXPECT_TRUE(flotilla::Connecting());
    EXPECT_EQ(RowTexts(), Opening());
    lookupReleased = true;
    ASSERT_TRUE(RunUntil([] { return flotilla::connected; }, 5));
    ASSERT_TRUE(server_.Accept());
    EXPECT_TRUE(server_.WaitFor("NICK pilot\nUSER Orbiteer X X FlotillaMFD\n"));
    std::vector<std::string> rows = Opening();
    rows.push_back("Connected.");
    rows.push_back("Sending NICK and USER");
    EXPECT_EQ(RowTexts(), rows);
}

// Unloading while the lookup runs: the worker is told to stop and joined; its late answer reaches nothing.
// The reloaded module looks the name up again and connects.
TEST_F(Worker, UnloadDuringALookupIsClean) {
    AddShip("GL-01");
    sim::OpenDisplay(0, 256, 220);
    ASSERT_TRUE(RunUntil([] { return lookupsStarted > 0; }, 5));
    sim::CloseDisplay(0);
    Reload();
    EXPECT_TRUE(lookupCancelled);
    EXPECT_FALSE(flotilla::Connecting());
    lookupReleased = true;
    sim::OpenDisplay(0, 256, 220);
    ASSERT_TRUE(RunUntil([] { return flotilla::connected; }, 5));
    EXPECT_TRUE(server_.Accept());
}

// Unloading while a connect is under way closes its socket: the server never sees the attempt go on.
TEST_F(Worker, UnloadDuringAConnectIsClean) {
    lookupReleased = true;
    testsupport::LoopbackServer full(0);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(full.port()));
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    flotilla::serverPort = full.port();
    AddShip("GL-01");
    int before = OpenFiles();
    sim::OpenDisplay(0, 256, 220);
    ASSERT_TRUE(RunUntil([] { return lookupsStarted > 0; }, 5));
    Run(0.5);
    ASSERT_TRUE(flotilla::Connecting());
    EXPECT_EQ(OpenFiles(), before + 1) << "the pending connect's socket";
    sim::CloseDisplay(0);
    Reload();
    EXPECT_FALSE(flotilla::Connecting());
    EXPECT_EQ(OpenFiles(), before) << "the pending connect's socket is closed";
    for (int fd : fillers) close(fd);
}

// A server that accepts and then reads nothing: lines pile up in the module's buffer until it is full, and
// the connection goes with a line that says why; the reconnect timer takes over.
TEST_F(Worker, ServerThatStopsReadingCostsTheConnection) {
    lookupReleased = true;
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t length = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    listen(listener, 1);
    flotilla::serverPort = ntohs(a.sin_port);
    AddShip("GL-01");
    sim::OpenDisplay(0, 256, 220);
    ASSERT_TRUE(RunUntil([] { return flotilla::connected; }, 5));
    int mine = testsupport::SocketConnectedTo(flotilla::serverPort);
    ASSERT_GE(mine, 0);
    setsockopt(mine, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string line = "PRIVMSG #Telemetry :" + std::string(400, 'x') + "\n";
    for (int i = 0; i < 100000 && flotilla::connected; ++i) flotilla::SendLine(line.c_str());
    EXPECT_FALSE(flotilla::connected);
    EXPECT_TRUE(Shows("The server reads nothing we send. Disconnected.", kWhite));
    close(listener);
}

// No frames for seconds (the host paused, or between sessions): the worker answers the server's PING at once
// and keeps what else came for the frames to handle when they come back, in order.
TEST_F(Worker, ServerPingIsAnsweredWhileNoFramesRun) {
    lookupReleased = true;
    AddShip("GL-01");
    sim::OpenDisplay(0, 256, 220);
    ASSERT_TRUE(RunUntil([] { return flotilla::connected; }, 5));
    ASSERT_TRUE(server_.Accept());
    server_.Send(":irc.test 001 pilot :Welcome\r\n");
    ASSERT_TRUE(server_.WaitFor("USER Orbiteer X X FlotillaMFD\n"));
    Run(0.2);
    server_.ClearReceived();

    for (bool paused : {true, false}) {
        if (paused) opcPause(true);
        // Without a pause the worker steps in once no frame has polled for two seconds.
        server_.Send(":peer!~p@h PRIVMSG pilot :first\r\nPING :irc.test\r\n:peer!~p@h PRIVMSG pilot :second\r\n");
        EXPECT_TRUE(server_.WaitFor("PONG :irc.test\n", 4000)) << (paused ? "paused" : "no frames");
        if (paused) opcPause(false);
        server_.ClearReceived();
        Run(0.5);
        std::vector<std::string> rows = RowTexts();
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[rows.size() - 2], "MSG: peer: first");
        EXPECT_EQ(rows.back(), "MSG: peer: second");
        EXPECT_TRUE(flotilla::connected);
    }
}

// ---- Against ngircd ---------------------------------------------------------------------------------------

// The server PINGs an idle client after 5 s and drops it 5 s later without an answer: a pause of several
// times that must keep the connection. FLOTILLA_PAUSE_SECONDS sets the pause (600 for the ten-minute run).
class PausedOnNgircd : public testsupport::ModuleTest {
protected:
    void SetUpFiles() override {
        testsupport::NgircdServer::Options o;
        o.pingTimeout = 5;
        o.pongTimeout = 5;
        server_ = std::make_unique<testsupport::NgircdServer>(o);
        ASSERT_TRUE(server_->Start()) << server_->error();
        dir_.Write("netMFD.ini", "pilot 0 0 x 127.0.0.1:" + std::to_string(server_->port()) + "\n");
        TelemetryCalls().clear();
    }
    bool OpenAndJoin() {
        AddShip("GL-01");
        sim::OpenDisplay(0, 256, 220);
        return RunUntil([] { return flotilla::telemetryJoined; }, 10);
    }
    static double PauseSeconds() {
        const char* text = std::getenv("FLOTILLA_PAUSE_SECONDS");
        return text && std::atof(text) > 0 ? std::atof(text) : 25.0;
    }
    std::unique_ptr<testsupport::NgircdServer> server_;
};

TEST_F(PausedOnNgircd, ConnectionOutlivesALongPause) {
    ASSERT_TRUE(OpenAndJoin()) << server_->Log();
    testsupport::IrcClient peer;
    ASSERT_TRUE(peer.Connect(server_->port(), "peer"));
    ASSERT_TRUE(peer.Join("#Telemetry"));
    opcPause(true);
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(PauseSeconds())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        peer.Lines(0);  // the peer answers its own PINGs
    }
    peer.Send("PRIVMSG pilot :welcome back");
    opcPause(false);
    EXPECT_EQ(server_->Log().find("Ping timeout"), std::string::npos) << server_->Log();
    EXPECT_TRUE(RunUntil([&] { return ShowsRow("MSG: peer: welcome back", flotilla::kYellow); }, 5));
    EXPECT_TRUE(flotilla::connected);
    EXPECT_TRUE(flotilla::telemetryJoined);
    EXPECT_FALSE(Logged("Socket error. Disconnected."));
}

// Between sessions the host makes no calls at all, not even a pause: the same holds.
TEST_F(PausedOnNgircd, ConnectionOutlivesAGapWithoutFrames) {
    ASSERT_TRUE(OpenAndJoin()) << server_->Log();
    std::this_thread::sleep_for(std::chrono::seconds(20));
    EXPECT_EQ(server_->Log().find("Ping timeout"), std::string::npos) << server_->Log();
    sim::Advance(0.5);
    EXPECT_TRUE(flotilla::connected);
    EXPECT_FALSE(Logged("Socket error. Disconnected."));
}

// Unticking and ticking the module unloads and reloads it in one process: the old connection says QUIT at
// unload, so the reloaded module gets its nickname at once instead of "in use" until the server times it out.
TEST_F(PausedOnNgircd, ReloadedModuleGetsItsNicknameAtOnce) {
    ASSERT_TRUE(OpenAndJoin()) << server_->Log();
    sim::CloseDisplay(0);
    Reload();
    sim::OpenDisplay(0, 256, 220);
    EXPECT_TRUE(RunUntil([] { return flotilla::telemetryJoined; }, 10)) << server_->Log();
    for (const std::string& line : LogLines()) EXPECT_EQ(line.find("in use"), std::string::npos) << line;
}

}  // namespace
}  // namespace irctest
