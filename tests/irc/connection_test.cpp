// tests/irc/connection_test.cpp — connecting, registering, polling and sending against a scripted loopback
// server: console sequences, exact bytes on the wire, lost connections and reconnects.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/state.h"
#include "irc/irc.h"
#include "irc_fixture.h"
#include "sim/sim.h"
#include "support/socket_probe.h"

namespace irctest {
namespace {

using flotilla::kWhite;

// The banner and the progress lines every attempt starts with.
std::vector<std::string> Opening() {
    std::vector<std::string> lines = Pieces(flotilla::bannerText);
    lines.push_back("Connecting...");
    lines.push_back("Socket open.");
    return lines;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Connection : public IrcModuleTest {};

// Connection requests that fill a listener's accept queue (made without waiting, since the ones beyond
// the queue never complete).
struct Fillers {
    Fillers(int port, int count) {
        for (int i = 0; i < count; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<uint16_t>(port));
            connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            fds.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Fillers() {
        for (int fd : fds) close(fd);
    }
    std::vector<int> fds;
};

TEST_F(Connection, RegistersWithNickAndUserAndShowsProgress) {
    ASSERT_TRUE(OpenAndAccept());
    EXPECT_EQ(server_.Received(0), "NICK pilot\nUSER Orbiteer X X FlotillaMFD\n");
    EXPECT_EQ(RowTexts(), Concat(Opening(), {"Connected.", "Sending NICK and USER"}));
    for (const testsupport::Row& r : Rows()) EXPECT_EQ(r.colour, kWhite);
    EXPECT_EQ(Title(), "kestrel's IRC - connected - pilot");
}

// Two lines sent together (an absolute and a relative state message) must not wait for the server's
// acknowledgement of the first: Nagle's algorithm is off on the connection.
TEST_F(Connection, LinesLeaveWithoutWaitingForAcknowledgements) {
    ASSERT_TRUE(OpenAndAccept());
    int fd = testsupport::SocketConnectedTo(server_.port());
    ASSERT_GE(fd, 0);
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
    EXPECT_NE(noDelay, 0);
}

TEST_F(Connection, RefusedConnectionIsReportedAndLeavesDisconnected) {
    server_.CloseListener();  // nothing listens on the port any more
    AddShip("GL-01");
    sim::OpenDisplay(0, 256, 220);
    EXPECT_FALSE(flotilla::connected);
    EXPECT_EQ(RowTexts(), Concat(Opening(), {"connect() failed"}));
    EXPECT_EQ(Title(), "kestrel's IRC - disconnected - pilot");
}

class UnknownServer : public IrcModuleTest {
protected:
    void SetUpFiles() override {
        // A label longer than 63 characters cannot be put into a DNS query, so the lookup fails on this
        // machine without any traffic leaving it.
        serverWord_ = std::string(70, 'x') + ".invalid:6667";
        IrcModuleTest::SetUpFiles();
    }
};

TEST_F(UnknownServer, FailedNameLookupIsReported) {
    AddShip("GL-01");
    sim::OpenDisplay(0, 256, 220);
    EXPECT_FALSE(flotilla::connected);
    EXPECT_EQ(RowTexts(), Concat(Opening(), {"Name lookup failed."}));
}

TEST_F(Connection, SilentServerCostsAFewSecondsAtMost) {
    // A listener whose accept queue is full drops further connection requests, like a black-holed address.
    testsupport::LoopbackServer full(0);
    Fillers fillers(full.port(), 3);
    flotilla::serverPort = full.port();
    AddShip("GL-01");
    auto start = std::chrono::steady_clock::now();
    sim::OpenDisplay(0, 256, 220);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(flotilla::connected);
    EXPECT_EQ(RowTexts().back(), "connect() failed");
    EXPECT_LT(seconds, 6.0);
}

TEST_F(Connection, ServerClosingIsNoticedAtTheNextPoll) {
    ASSERT_TRUE(OpenAndAccept());
    server_.CloseClient();
    Run(0.2);
    EXPECT_FALSE(flotilla::connected);
    EXPECT_EQ(RowTexts().back(), "Socket error. Disconnected.");
    EXPECT_EQ(Title(), "kestrel's IRC - disconnected - pilot");
}

TEST_F(Connection, FailedSendDropsTheConnectionWithoutSigpipe) {
    ASSERT_TRUE(OpenAndAccept());
    flotilla::telemetryJoined = flotilla::orbiterJoined = true;
    server_.CloseClient();
    // The first send may still be accepted; the peer's reset makes a later one fail. SIGPIPE would end
    // this process.
    for (int i = 0; i < 50 && flotilla::connected; ++i) {
        flotilla::SendLine("JOIN #Telemetry\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(flotilla::connected);
    EXPECT_FALSE(flotilla::telemetryJoined);
    EXPECT_FALSE(flotilla::orbiterJoined);
    // The Part's send failure shows nothing; the next poll then finds no connection and says so.
    flotilla::connected = true;
    flotilla::PollSocket();
    EXPECT_EQ(RowTexts().back(), "Socket error. Disconnected.");
    EXPECT_FALSE(flotilla::connected);
}

TEST_F(Connection, EmptyLineSendsNothingAndKeepsTheConnection) {
    ASSERT_TRUE(OpenAndAccept());
    flotilla::telemetryJoined = true;
    flotilla::SendLine("");
    EXPECT_EQ(Wire(), "");
    EXPECT_TRUE(flotilla::connected);
    EXPECT_TRUE(flotilla::telemetryJoined);
}

TEST_F(Connection, ReconnectsEveryTenSecondsWhilePageIsOpenAndJoinsAgain) {
    ASSERT_TRUE(OpenAndAccept());
    server_.CloseClient();
    Run(0.2);
    ASSERT_FALSE(flotilla::connected);
    server_.CloseListener();

    // The server is away: one attempt at every reconnect check (10, 20, 30 s).
    Run(30.5);
    auto count = [&](const std::string& text) {
        int n = 0;
        for (const std::string& p : LoggedPieces()) n += p == text;
        return n;
    };
    EXPECT_EQ(count("connect() failed"), 3);

    // No page, no attempt.
    sim::CloseDisplay(0);
    Run(30.0);
    EXPECT_EQ(count("Connecting..."), 4);

    // A server is there again; with a page open the module connects and joins again.
    testsupport::LoopbackServer back;
    flotilla::serverPort = back.port();
    sim::OpenDisplay(0, 256, 220);  // connects at once: the constructor sees no connection
    ASSERT_TRUE(back.Accept());
    ASSERT_TRUE(back.WaitFor("USER Orbiteer X X FlotillaMFD\n"));
    Run(1.6);
    ASSERT_TRUE(back.WaitFor("JOIN #Telemetry\n"));
    back.Send(":pilot!~pilot@127.0.0.1 JOIN :#Telemetry\r\n");
    Run(0.2);
    EXPECT_TRUE(flotilla::connected);
    EXPECT_TRUE(flotilla::telemetryJoined);
}

}  // namespace
}  // namespace irctest
