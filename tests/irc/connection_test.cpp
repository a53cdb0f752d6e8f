// tests/irc/connection_test.cpp — connecting, registering, polling and sending against a scripted loopback
// server: console sequences, exact bytes on the wire, lost connections and reconnects.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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

std::vector<std::string> Registered() { return {"Connected.", "Sending NICK and USER"}; }

// What a failure's first report ends with: what the user can try.
const std::string kTryEverything = "; check the server word in netMFD.ini, the network and the firewall.";
const std::string kTryLookup = "; check the server word in netMFD.ini and the network.";
// A refused nickname's first report adds that a new one takes a restart.
const std::string kRestart = " netMFD.ini is read at start-up: restart the simulator after changing it.";

TEST_F(Connection, RegistersWithNickAndUserAndShowsProgress) {
    ASSERT_TRUE(OpenAndAccept(false));
    EXPECT_EQ(server_.Received(0), "NICK pilot\nUSER Orbiteer X X FlotillaMFD\n");
    EXPECT_EQ(RowTexts(), Concat(Opening(), Registered()));
    for (const testsupport::Row& r : Rows()) EXPECT_EQ(r.colour, kWhite);
    // The server may still refuse the nickname: the title says "connected" once it has welcomed us.
    EXPECT_EQ(Title(), "kestrel's IRC - disconnected - pilot");
    Deliver(":irc.test 001 pilot :Welcome to the network pilot\r\n");
    EXPECT_EQ(Title(), "kestrel's IRC - connected - pilot");
    EXPECT_EQ(RowTexts(), Concat(Opening(), Registered())) << "the welcome itself shows nothing";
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

TEST_F(Connection, RefusedConnectionIsReportedWithServerAndReason) {
    server_.CloseListener();  // nothing listens on the port any more
    AddShip("GL-01");
    sim::OpenDisplay(0, 256, 220);
    EXPECT_FALSE(flotilla::connected);
    std::string reason = "127.0.0.1:" + std::to_string(server_.port()) + ": Connection refused";
    EXPECT_EQ(RowTexts(), Concat(Opening(), Concat({"connect() failed"}, WrappedPieces(reason + kTryEverything))));
    EXPECT_EQ(Title(), "kestrel's IRC - disconnected - pilot");
}

// An unreachable server for minutes must not wash chat and notes off the 21 console rows: an attempt that
// fails exactly like the one before adds its reason line alone (without the advice), and the next different
// outcome is shown in full again.
TEST_F(Connection, RepeatedFailureCostsOneLinePerAttempt) {
    server_.CloseListener();
    AddShip("GL-01");
    sim::OpenDisplay(0, 256, 220);
    std::string reason = "127.0.0.1:" + std::to_string(server_.port()) + ": Connection refused";
    std::vector<std::string> first =
        Concat(Opening(), Concat({"connect() failed"}, WrappedPieces(reason + kTryEverything)));
    Run(30.5);  // reconnect checks at 10, 20 and 30 s
    EXPECT_EQ(RowTexts(), Concat(first, {reason, reason, reason}));

    testsupport::LoopbackServer back;
    flotilla::serverPort = back.port();
    Run(10.0);
    ASSERT_TRUE(flotilla::connected);
    ASSERT_TRUE(back.Accept());
    // Connected, but the nickname is not yet accepted: the progress waits for the outcome, at most 5 s.
    EXPECT_EQ(RowTexts().back(), reason);
    back.Send(":irc.test 001 pilot :Welcome\r\n");
    Run(0.2);
    EXPECT_EQ(RowTexts(), Concat(Concat(first, {reason, reason, reason}), Concat(Opening(), Registered())));
    EXPECT_EQ(Title(), "kestrel's IRC - connected - pilot");
}

// A nickname in use: the same name with "_", then "__", on the same connection, each said on the page. When
// all three are taken, one line says what to do, the connection is closed (a server drops an unregistered
// client after its registration time-out anyway) and the next attempt, 30 s later, begins with the nickname
// again; refused again the same way, it adds only that line. Once a nickname is free the attempt is shown in
// full.
TEST_F(Connection, NicknameInUseTriesTwoVariantsThenExplainsOncePerAttempt) {
    const std::string inUse =
        "Nickname pilot is in use on the server; trying again in 30 s. Choose another in netMFD.ini if it is not yours.";
    const std::string trying1 = "Nickname pilot is in use; trying pilot_.";
    const std::string trying2 = "Nickname pilot_ is in use; trying pilot__.";
    ASSERT_TRUE(OpenAndAccept(false));
    std::vector<std::string> rows = RowTexts();
    // Sent twice in one read (as a server may, for NICK and again for USER): one variant for both.
    Deliver(":irc.test 433 * pilot :Nickname already in use\r\n:irc.test 433 * pilot :Nickname already in use\r\n");
    EXPECT_TRUE(server_.WaitFor("NICK pilot_\n"));
    EXPECT_EQ(flotilla::nickname, std::string("pilot_"));
    Deliver(":irc.test 433 * pilot_ :Nickname already in use\r\n");
    EXPECT_TRUE(server_.WaitFor("NICK pilot__\n"));
    rows = Concat(rows, Concat(Pieces(trying1), Pieces(trying2)));
    EXPECT_EQ(RowTexts(), rows);
    EXPECT_TRUE(flotilla::connected);

    Deliver(":irc.test 433 * pilot__ :Nickname already in use\r\n");
    // Broken at blanks, never inside a word.
    EXPECT_EQ(WrappedPieces(inUse), (std::vector<std::string>{"Nickname pilot is in use on the ",
                                                              "server; trying again in 30 s. ",
                                                              "Choose another in netMFD.ini if it ", "is not yours."}));
    rows = Concat(rows, WrappedPieces(inUse + kRestart));
    EXPECT_EQ(RowTexts(), rows);
    EXPECT_FALSE(flotilla::connected);
    EXPECT_EQ(flotilla::nickname, std::string("pilot"));
    EXPECT_EQ(Title(), "kestrel's IRC - disconnected - pilot");
    EXPECT_FALSE(server_.WaitFor("JOIN", 200)) << "no join requests on a refused registration";

    Run(29.5);
    EXPECT_EQ(RowTexts(), rows) << "no attempt before 30 s";
    server_.CloseClient();
    server_.ClearReceived();
    Run(1.0);
    ASSERT_TRUE(flotilla::connected);
    ASSERT_TRUE(server_.Accept());
    ASSERT_TRUE(server_.WaitFor("NICK pilot\nUSER Orbiteer X X FlotillaMFD\n"));
    for (const char* nick : {"pilot", "pilot_", "pilot__"}) {
        server_.Send(std::string(":irc.test 433 * ") + nick + " :Nickname already in use\r\n");
        Run(0.2);
    }
    rows = Concat(rows, WrappedPieces(inUse));
    EXPECT_EQ(RowTexts(), rows) << "one line for the repeated attempt";

    server_.CloseClient();
    Run(30.5);
    ASSERT_TRUE(server_.Accept());
    server_.Send(":irc.test 001 pilot :Welcome\r\n");
    Run(0.2);
    // The page holds the latest rows only.
    std::vector<std::string> all = Concat(rows, Concat(Opening(), Registered())), shown = RowTexts();
    ASSERT_LE(shown.size(), all.size());
    EXPECT_EQ(shown, std::vector<std::string>(all.end() - static_cast<long>(shown.size()), all.end()));
    EXPECT_EQ(Title(), "kestrel's IRC - connected - pilot");
}

// A variant the server accepts is the nickname for the rest of the run: a later connection asks for it first,
// and it is what the own-message tests and the join confirmations look for.
TEST_F(Connection, AcceptedVariantIsKeptForTheRun) {
    ASSERT_TRUE(OpenAndAccept(false));
    Deliver(":irc.test 433 * pilot :Nickname already in use\r\n");
    ASSERT_TRUE(server_.WaitFor("NICK pilot_\n"));
    std::vector<std::string> rows = RowTexts();
    Deliver(":irc.test 001 pilot_ :Welcome\r\n");
    EXPECT_EQ(RowTexts(), Concat(rows, Pieces("Using nickname pilot_ for this run.")));
    EXPECT_EQ(flotilla::nickname, std::string("pilot_"));
    server_.Send(":pilot_!~pilot@127.0.0.1 JOIN :#Telemetry\r\n");
    for (int i = 0; i < 200 && !flotilla::telemetryJoined; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Run(0.12);
    }
    EXPECT_TRUE(flotilla::telemetryJoined) << "our join, under the variant";

    server_.CloseClient();
    server_.ClearReceived();
    Run(11.0);
    ASSERT_TRUE(server_.Accept());
    EXPECT_TRUE(server_.WaitFor("NICK pilot_\nUSER Orbiteer X X FlotillaMFD\n"));
}

// A server whose nickname limit the variant passes refuses it as erroneous: that variant is named, and the next
// attempt begins with the nickname again.
TEST_F(Connection, VariantRefusedAsErroneousIsNamedAndTheNicknameRestored) {
    ASSERT_TRUE(OpenAndAccept(false));
    Deliver(":irc.test 433 * pilot :Nickname already in use\r\n");
    ASSERT_TRUE(server_.WaitFor("NICK pilot_\n"));
    std::vector<std::string> rows = RowTexts();
    Deliver(":irc.test 432 * pilot_ :Erroneous nickname\r\n");
    EXPECT_EQ(RowTexts(), Concat(rows, WrappedPieces("Nickname pilot_ is refused by the server (Erroneous "
                                                     "nickname); trying again in 30 s. Choose another in "
                                                     "netMFD.ini." + kRestart)));
    EXPECT_FALSE(flotilla::connected);
    EXPECT_EQ(flotilla::nickname, std::string("pilot"));
}

TEST_F(Connection, ErroneousNicknameIsExplainedWithTheServersReason) {
    ASSERT_TRUE(OpenAndAccept(false));
    std::vector<std::string> rows = RowTexts();
    Deliver(":irc.test 432 * pilot :Erroneous nickname\r\n");
    EXPECT_EQ(RowTexts(), Concat(rows, WrappedPieces("Nickname pilot is refused by the server (Erroneous "
                                                     "nickname); trying again in 30 s. Choose another in "
                                                     "netMFD.ini." + kRestart)));
    EXPECT_FALSE(flotilla::connected);
}

// The settings file is read at load, before any page exists: what it skipped or ignored is said at the first
// attempt, ahead of it, and only then.
class NotedSettings : public IrcModuleTest {
protected:
    void SetUpFiles() override {
        dir_.Write("netMFD.ini", std::string("\xEF\xBB\xBF") + kNick + " 0 0 x 127.0.0.1:" +
                                     std::to_string(server_.port()) + " trailing words\n");
    }
};

TEST_F(NotedSettings, AreShownBeforeTheFirstAttemptOnly) {
    ASSERT_TRUE(OpenAndAccept());
    EXPECT_EQ(server_.Received(0), "NICK pilot\nUSER Orbiteer X X FlotillaMFD\n") << "no mark in the nickname";
    std::vector<std::string> notes =
        Concat(WrappedPieces("netMFD.ini: UTF-8 byte-order mark at the start skipped."),
               WrappedPieces("netMFD.ini: 'trailing' and what follows it ignored: only five words are read."));
    EXPECT_EQ(RowTexts(), Concat(Concat(notes, Opening()), Registered()));
    server_.CloseClient();
    Run(10.5);
    std::vector<std::string> rows = RowTexts();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), notes[0]), 1) << "said once";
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
    // The lookup runs on the network worker; frames go on meanwhile.
    ASSERT_TRUE(RunUntil([&] { return RowTexts().size() > Opening().size(); }, 10));
    EXPECT_FALSE(flotilla::connected);
    // A host name longer than a piece is cut where the console cuts; the reason then breaks at blanks.
    EXPECT_EQ(RowTexts(), Concat(Opening(), {"Name lookup failed.", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
                                              "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.i", "nvalid:6667: Name or service not ",
                                              "known; check the server word in ", "netMFD.ini and the network."}));
}

// A server that never answers: the attempt goes on across frames and is given up after 3 s of the host's
// clock with the same lines as ever, and the next attempt comes 10 s after this one began.
TEST_F(Connection, SilentServerIsGivenUpAfterThreeSeconds) {
    // A listener whose accept queue is full drops further connection requests, like a black-holed address.
    testsupport::LoopbackServer full(0);
    Fillers fillers(full.port(), 3);
    flotilla::serverPort = full.port();
    AddShip("GL-01");
    sim::OpenDisplay(0, 256, 220);
    EXPECT_TRUE(flotilla::Connecting());
    Run(2.9);
    EXPECT_EQ(RowTexts(), Opening()) << "still connecting";
    Run(0.2);
    EXPECT_FALSE(flotilla::Connecting());
    EXPECT_FALSE(flotilla::connected);
    const std::string timedOut = "127.0.0.1:" + std::to_string(full.port()) + ": Connection timed out";
    std::vector<std::string> advised = WrappedPieces(timedOut + kTryEverything), reason = WrappedPieces(timedOut);
    EXPECT_EQ(RowTexts(), Concat(Opening(), Concat({"connect() failed"}, advised)));
    Run(7.0);  // the reconnect check at 10 s tries again, and fails again 3 s later with its reason alone
    EXPECT_TRUE(flotilla::Connecting());
    Run(3.1);
    EXPECT_EQ(RowTexts(), Concat(Concat(Opening(), Concat({"connect() failed"}, advised)), reason));
}

// A server that accepts and never says a word (no welcome) is left after 30 s with a line that says so; the
// reconnect timer then tries again, and no JOIN goes out before a welcome.
TEST_F(Connection, ServerThatNeverWelcomesIsLeftAfterThirtySeconds) {
    ASSERT_TRUE(OpenAndAccept(false));
    Run(29.9);
    EXPECT_TRUE(flotilla::connected);
    EXPECT_EQ(Wire(), "") << "no JOIN before the welcome";
    Run(0.2);
    EXPECT_FALSE(flotilla::connected);
    EXPECT_EQ(RowTexts(), Concat(Concat(Opening(), Registered()),
                                 Concat(WrappedPieces("No welcome from the server in 30 s. Disconnected."),
                                        WrappedPieces("Check the server word in netMFD.ini, the network and the "
                                                      "firewall."))));
    server_.CloseClient();
    Run(10.0);  // reconnected within 40 s of the first connection
    ASSERT_TRUE(server_.Accept());
    ASSERT_TRUE(server_.WaitFor("NICK pilot\nUSER Orbiteer X X FlotillaMFD\n"));
    server_.Send(":irc.test 001 pilot :Welcome\r\n");
    Run(1.6);
    EXPECT_TRUE(server_.WaitFor("JOIN #Telemetry\n"));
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

    // The server is away: one attempt at every reconnect check (10, 20, 30 s), the first in full, the
    // repeats in one line each.
    Run(30.5);
    auto count = [&](const std::string& text) {
        int n = 0;
        for (const std::string& p : LoggedPieces()) n += p == text;
        return n;
    };
    EXPECT_EQ(count("connect() failed"), 1);
    EXPECT_EQ(count("127.0.0.1:" + std::to_string(server_.port()) + ": Connection refused"), 2) << "the repeats";

    // No page, no attempt.
    sim::CloseDisplay(0);
    Run(30.0);
    EXPECT_EQ(count("Connecting..."), 2);

    // A server is there again; with a page open the module connects and joins again.
    testsupport::LoopbackServer back;
    flotilla::serverPort = back.port();
    sim::OpenDisplay(0, 256, 220);  // connects at once: the constructor sees no connection
    ASSERT_TRUE(back.Accept());
    ASSERT_TRUE(back.WaitFor("USER Orbiteer X X FlotillaMFD\n"));
    back.Send(":irc.test 001 pilot :Welcome\r\n");
    Run(1.6);
    ASSERT_TRUE(back.WaitFor("JOIN #Telemetry\n"));
    back.Send(":pilot!~pilot@127.0.0.1 JOIN :#Telemetry\r\n");
    Run(0.2);
    EXPECT_TRUE(flotilla::connected);
    EXPECT_TRUE(flotilla::telemetryJoined);
}

}  // namespace
}  // namespace irctest
