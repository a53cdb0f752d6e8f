// tests/irc/two_hosts_test.cpp — two flotilla-host programs on one ngircd with a third, plain client: both join,
// answer the server's PINGs, show the third client's private message and answer its CTCP PING.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/irc_client.h"
#include "support/ngircd.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace irctest {
namespace {

using testsupport::ChildProcess;

class TwoHosts : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::NgircdServer::Options o;
        // With both timeouts at 5 s the server PINGs the hosts soon after they go idle, so a PING
        // and its PONG fall well inside each host's run.
        o.pingTimeout = 5;  // idle clients are PINGed after 5 s
        o.pongTimeout = 5;
        server_ = std::make_unique<testsupport::NgircdServer>(o);
        ASSERT_TRUE(server_->Start()) << server_->error();
    }
    // A host program in real time, its script on standard input, its page on a display of 256 x 220.
    std::unique_ptr<ChildProcess> StartHost(const testsupport::TempDir& dir, const std::string& nick) {
        // netMFD.ini goes into the host's own working directory: the nickname first, then the
        // server address built from the port this test's ngircd listens on.
        dir.Write("netMFD.ini", nick + " 0 0 CLIENT 127.0.0.1:" + std::to_string(server_->port()) + "\n");
        // Runs flotilla-host with no window for 90 s, reading its script from standard input
        // ("-"), with the temporary directory as its working directory.
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{FLOTILLA_BINARY_DIR "/flotilla-host", "--headless", "--run-for", "90", "--script",
                                     "-"},
            dir.path());
    }
    // Asks for the channel's names until both nicknames are in it.
    bool BothJoined(testsupport::IrcClient& peer) {
        // Each round sends NAMES and waits for reply 353 addressed to peer; the names are matched
        // as substrings of that one reply line.
        for (int i = 0; i < 100; ++i) {
            peer.Send("NAMES #Telemetry");
            std::string names;
            if (peer.WaitFor(" 353 peer ", 2000, &names) && names.find("alpha") != std::string::npos &&
                names.find("bravo") != std::string::npos)
                return true;
            // Reads off what else came before asking again, so the next round looks at a fresh 353
            // reply.
            peer.Lines(200);
        }
        return false;
    }
    std::unique_ptr<testsupport::NgircdServer> server_;
};

TEST_F(TwoHosts, BothJoinAnswerPingsAndShowTheThirdClientsMessages) {
    testsupport::TempDir dirA, dirB;
    auto alpha = StartHost(dirA, "alpha");
    auto bravo = StartHost(dirB, "bravo");
    for (ChildProcess* host : {alpha.get(), bravo.get()})
        host->Write("wait-log Joined #TELEMETRY 20\nwait-log MSG: peer: hi 20\nwait-log PONG : 30\npage\nquit\n");

    testsupport::IrcClient peer;
    ASSERT_TRUE(peer.Connect(server_->port(), "peer"));
    ASSERT_TRUE(peer.Join("#Telemetry"));
    ASSERT_TRUE(BothJoined(peer)) << server_->Log();
    peer.Send("PRIVMSG alpha :hi");
    peer.Send("PRIVMSG bravo :hi");
    // The \x01 bytes mark a CTCP request; each host must answer with a NOTICE carrying the same
    // PING text back.
    peer.Send("PRIVMSG alpha :\x01PING 1111\x01");
    peer.Send("PRIVMSG bravo :\x01PING 2222\x01");
    std::string reply;
    ASSERT_TRUE(peer.WaitFor("NOTICE peer :\x01PING 1111\x01", 10000, &reply));
    // rfind with position 0 checks for a prefix: the reply must come from alpha, not from bravo or
    // the server.
    EXPECT_EQ(reply.rfind(":alpha!", 0), 0u) << reply;
    ASSERT_TRUE(peer.WaitFor("NOTICE peer :\x01PING 2222\x01", 10000, &reply));
    EXPECT_EQ(reply.rfind(":bravo!", 0), 0u) << reply;

    struct Run {
        const char* nick;
        ChildProcess* host;
        testsupport::TempDir* dir;
    };
    for (const Run& r : {Run{"alpha", alpha.get(), &dirA}, Run{"bravo", bravo.get(), &dirB}}) {
        SCOPED_TRACE(r.nick);
        testsupport::ProcessResult result = r.host->Wait(60000);
        // On a failed exit both stderr and the host's own log are printed.
        ASSERT_EQ(result.exitCode, 0) << result.err << "\n" << r.dir->Read("flotilla.log");
        const std::string& page = result.out;
        // The page printed by the script's page command must start with its header line naming the
        // host's nickname.
        EXPECT_EQ(page.rfind(std::string("kestrel's IRC - connected - ") + r.nick + "\n", 0), 0u) << page;
        EXPECT_NE(page.find("\n#FF8080 Joined #TELEMETRY\n"), std::string::npos) << page;
        EXPECT_NE(page.find("\n#FFFF00 MSG: peer: hi\n"), std::string::npos) << page;
        EXPECT_NE(page.find("\n#FFFFFF PING :" + server_->name() + "\n"), std::string::npos) << page;
        // No trailing newline is matched here, so the text after the server name on the PONG line
        // is left free.
        EXPECT_NE(page.find("\n#FFFFFF PONG :" + server_->name()), std::string::npos) << page;
    }
}

}  // namespace
}  // namespace irctest
