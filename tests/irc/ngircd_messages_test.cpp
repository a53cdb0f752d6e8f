// tests/irc/ngircd_messages_test.cpp — what the console says when connecting goes wrong, against a real IRC
// server (ngircd) on 127.0.0.1: a wrong port, an unknown host, a nickname in use.
#include <gtest/gtest.h>

#include <memory>

#include "core/state.h"
#include "irc/irc.h"
#include "irc_fixture.h"
#include "sim/sim.h"
#include "support/irc_client.h"
#include "support/ngircd.h"
#include "support/server_process.h"

namespace irctest {
namespace {

using flotilla::kWhite;

class MessagesOnNgircd : public testsupport::ModuleTest {
protected:
    void SetUpFiles() override {
        server_ = std::make_unique<testsupport::NgircdServer>();
        ASSERT_TRUE(server_->Start()) << server_->error();
        dir_.Write("netMFD.ini", "pilot 0 0 x " + ServerWord() + "\n");
    }
    virtual std::string ServerWord() { return "127.0.0.1:" + std::to_string(server_->port()); }
    void Open() {
        AddShip("GL-01");
        sim::OpenDisplay(0, 256, 220);
    }
    // Whether the console shows text (split into its pieces) on consecutive rows, in white.
    bool ShowsLine(const std::string& text) {
        std::vector<std::string> pieces = WrappedPieces(text);
        std::vector<testsupport::Row> rows = Rows();
        for (size_t start = 0; start + pieces.size() <= rows.size(); ++start) {
            bool all = true;
            for (size_t k = 0; k < pieces.size() && all; ++k)
                all = rows[start + k].text == pieces[k] && rows[start + k].colour == kWhite;
            if (all) return true;
        }
        return false;
    }
    int CountLogged(const std::string& piece) {
        int n = 0;
        for (const std::string& l : LogLines()) n += l == "\"" + piece + "\"";
        return n;
    }

    std::unique_ptr<testsupport::NgircdServer> server_;
};

class WrongPort : public MessagesOnNgircd {
protected:
    std::string ServerWord() override { return "127.0.0.1:" + std::to_string(port_); }
    int port_ = testsupport::FreeLoopbackPort();  // nothing listens there
};

TEST_F(WrongPort, NamesTheServerAndTheSystemsReason) {
    Open();
    EXPECT_FALSE(flotilla::connected);
    EXPECT_TRUE(ShowsRow("connect() failed", kWhite));
    std::string reason = "127.0.0.1:" + std::to_string(port_) + ": Connection refused";
    EXPECT_TRUE(ShowsLine(reason + "; check the server word in netMFD.ini, the network and the firewall."));
    EXPECT_EQ(Title(), "kestrel's IRC - disconnected - pilot");
    // The next attempts, every 10 s of host time, fail the same way: one line each, the reason alone.
    ASSERT_TRUE(RunUntil([&] { return CountLogged(reason) == 2; }, 20));
    EXPECT_EQ(CountLogged("connect() failed"), 1);
    EXPECT_EQ(CountLogged("Connecting..."), 1);
}

// No traffic leaves the machine: names under .invalid are never looked up.
class UnknownHost : public MessagesOnNgircd {
protected:
    std::string ServerWord() override { return "irc.flotilla.invalid:" + std::to_string(server_->port()); }
};

TEST_F(UnknownHost, NamesTheHostAndTheSystemsReason) {
    Open();
    EXPECT_TRUE(RunUntil([] { return !flotilla::Connecting(); }, 5));  // the lookup runs on the worker
    EXPECT_FALSE(flotilla::connected);
    EXPECT_TRUE(ShowsRow("Name lookup failed.", kWhite));
    EXPECT_TRUE(ShowsLine("irc.flotilla.invalid:" + std::to_string(server_->port()) +
                          ": Name or service not known; check the server word in netMFD.ini and the network."));
}

// The nickname and both its variants are held: each attempt tries all three, then explains once. (ngIRCd
// makes a client wait about 2 s after each error reply, so an attempt takes several seconds.)
TEST_F(MessagesOnNgircd, NicknameInUseIsExplainedOncePerAttemptUntilItIsFree) {
    testsupport::IrcClient holder, holder1, holder2;
    ASSERT_TRUE(holder.Connect(server_->port(), "pilot"));
    ASSERT_TRUE(holder1.Connect(server_->port(), "pilot_"));
    ASSERT_TRUE(holder2.Connect(server_->port(), "pilot__"));
    Open();
    const std::string inUse =
        "Nickname pilot is in use on the server; trying again in 30 s. Choose another in netMFD.ini if it is not yours.";
    const std::string firstPiece = WrappedPieces(inUse)[0];
    ASSERT_TRUE(RunUntil([&] { return CountLogged(firstPiece) == 1; }, 40)) << server_->Log();
    EXPECT_TRUE(ShowsLine(inUse + " netMFD.ini is read at start-up: restart the simulator after changing it."));
    // Cut where the console cuts: these lines are the attempt's progress, not its explanation.
    for (const char* line : {"Nickname pilot is in use; trying pilot_.", "Nickname pilot_ is in use; trying pilot__."})
        EXPECT_EQ(CountLogged(Pieces(line)[0]), 1) << line;
    EXPECT_EQ(Title(), "kestrel's IRC - disconnected - pilot") << "never \"connected\" under a refused nickname";
    EXPECT_FALSE(flotilla::connected);

    // The next attempt, 30 s of host time later, is refused again the same way: one more explanation, no drop.
    ASSERT_TRUE(RunUntil([&] { return CountLogged(firstPiece) == 2; }, 60)) << server_->Log();
    EXPECT_EQ(CountLogged("Socket error. Disconnected."), 0);

    // The nickname comes free: the next attempt registers under it, shows its progress and joins.
    holder.Send("QUIT :done");
    holder.Close();
    ASSERT_TRUE(RunUntil([] { return flotilla::telemetryJoined; }, 40)) << server_->Log();
    EXPECT_EQ(Title(), "kestrel's IRC - connected - pilot");
    EXPECT_EQ(flotilla::nickname, std::string("pilot"));
    EXPECT_EQ(CountLogged(firstPiece), 2);
}

}  // namespace
}  // namespace irctest
