// tests/hostprog/irc_process_test.cpp — flotilla-host with the real plug-in against a real IRC server (ngircd) on
// 127.0.0.1: one user connects and joins; two users see each other's vessels.
#include "host_fixture.h"
#include "support/ngircd.h"

namespace hosttest {
namespace {

class IrcHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (testsupport::NgircdServer::Program().empty()) GTEST_SKIP() << "ngircd is not installed";
        ASSERT_TRUE(server_.Start()) << server_.error();
    }
    void WriteSettings(const testsupport::TempDir& dir, const std::string& nick) {
        dir.Write("netMFD.ini", nick + "\n0\n0\nCLIENT\n127.0.0.1:" + std::to_string(server_.port()) + "\n");
    }
    // A real-time run (the server answers in real time) reading its script from stdin.
    std::unique_ptr<testsupport::ChildProcess> StartHost(const testsupport::TempDir& dir) {
        return std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{HostBinary(), "--headless", "--run-for", "60", "--script", "-"}, dir.path());
    }
    testsupport::NgircdServer server_;
};

TEST_F(IrcHostTest, PageShowsTheConnectionAndTheJoins) {
    testsupport::TempDir dir;
    WriteSettings(dir, "Ace");
    auto host = StartHost(dir);
    host->Write("wait-log Joined #TELEMETRY 20\npage\nquit\n");
    testsupport::ProcessResult r = host->Wait(30000);
    ASSERT_EQ(r.exitCode, 0) << r.err << "\n" << dir.Read("flotilla.log") << "\n" << server_.Log();
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "kestrel's IRC - connected - Ace");
    EXPECT_NE(r.out.find("\n#FF8080 Joined #TELEMETRY\n"), std::string::npos) << r.out;
}

TEST_F(IrcHostTest, TwoUsersSeeEachOthersVessel) {
    testsupport::TempDir dirA, dirB;
    WriteSettings(dirA, "Ace");
    WriteSettings(dirB, "Bee");
    auto bee = StartHost(dirB);
    bee->Write("wait-log Joined #TELEMETRY 20\npage\n");
    ASSERT_TRUE(bee->WaitForOutput("#FF8080 Joined #TELEMETRY\n", 25000)) << bee->Output();

    // Ace sends its state with key 5 once joined; Bee's host then holds a copy named after Ace.
    auto ace = StartHost(dirA);
    ace->Write("wait-log Joined #TELEMETRY 20\nkey 6\nwait-log Sent: 5\n");
    ace->Write("advance 0.5\nquit\n");
    bee->Write("wait-log Parsed: Ace 20\nstate\nquit\n");
    testsupport::ProcessResult a = ace->Wait(30000);
    testsupport::ProcessResult b = bee->Wait(30000);
    EXPECT_EQ(a.exitCode, 0) << a.err << "\n" << dirA.Read("flotilla.log");
    ASSERT_EQ(b.exitCode, 0) << b.err << "\n" << dirB.Read("flotilla.log");
    bool copy = false;
    for (const std::string& l : Lines(b.out))
        if (l.rfind("{\"name\":\"Ace\",\"class\":\"DeltaGlider\",\"body\":\"Earth\"", 0) == 0) copy = true;
    EXPECT_TRUE(copy) << b.out;
}

}  // namespace
}  // namespace hosttest
