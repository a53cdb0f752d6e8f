// tests/core/unusual_files_test.cpp — netMFD.ini and flotilla.log that are not plain files (a FIFO, with or
// without a process at its other end, or a directory): the module starts without waiting, keeps the defaults,
// logs nothing into them and says so on the console.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core_fixture.h"

using namespace flotilla;

namespace {

enum class Kind { Fifo, FifoWithOtherEnd, Directory };

struct UnusualCase {
    const char* name;
    const char* file;
    Kind kind;
    const char* line;  // the console line that says what happened
};

class UnusualFile : public CoreTest, public ::testing::WithParamInterface<UnusualCase> {
protected:
    void SetUpFiles() override {
        CoreTest::SetUpFiles();
        const UnusualCase& c = GetParam();
        // The other file is a plain one, so that only this file's handling shows.
        if (std::string(c.file) != "netMFD.ini") dir_.Write("netMFD.ini", "Ace 0 0 SERVER\n");
        if (c.kind == Kind::Directory) {
            dir_.MakeDir(c.file);
            return;
        }
        ASSERT_EQ(mkfifo(c.file, 0600), 0) << strerror(errno);
        // A process at the other end makes a plain open succeed, and then block on the first read or write
        // that finds nothing or no room; without one the plain open itself blocks. The settings offered through
        // the FIFO must not be taken either.
        if (c.kind == Kind::FifoWithOtherEnd) {
            other_ = open(c.file, O_RDWR | O_NONBLOCK);
            ASSERT_GE(other_, 0) << strerror(errno);
            if (std::string(c.file) == "netMFD.ini") {
                ASSERT_EQ(write(other_, "Evil 0 0 SERVER\n", 16), 16);
            }
        }
    }
    void TearDown() override {
        if (other_ >= 0) close(other_);
        CoreTest::TearDown();
    }
    int other_ = -1;
};

TEST_P(UnusualFile, StartsWithoutWaitingAndSaysSoOnTheFirstPage) {
    const UnusualCase& c = GetParam();
    bool settings = std::string(c.file) == "netMFD.ini";
    EXPECT_STREQ(nickname, settings ? "StupidUser" : "Ace");
    EXPECT_EQ(serverMode, !settings);

    OpenPage(false);
    EXPECT_TRUE(ShowsRow(c.line, kWhite)) << "the line said at start-up is on the first page";
    consoleMfd->AddLine(const_cast<char*>(std::string("after start").c_str()), kYellow);
    EXPECT_TRUE(ShowsRow("after start", kYellow));
    if (settings) {
        EXPECT_TRUE(Logged(c.line)) << "a plain log keeps what start-up said";
    } else if (other_ >= 0) {
        char buffer[64];
        EXPECT_LE(read(other_, buffer, sizeof buffer), 0) << "nothing may be written into the FIFO";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusualFile,
    ::testing::Values(
        UnusualCase{"SettingsFifo", "netMFD.ini", Kind::Fifo, "netMFD.ini is not a regular file"},
        UnusualCase{"SettingsFifoWithWriterAndData", "netMFD.ini", Kind::FifoWithOtherEnd,
                    "netMFD.ini is not a regular file"},
        UnusualCase{"SettingsDirectory", "netMFD.ini", Kind::Directory,
                    "netMFD.ini is not a regular file"},
        UnusualCase{"LogFifo", "flotilla.log", Kind::Fifo, "flotilla.log is not a regular file"},
        UnusualCase{"LogFifoWithReader", "flotilla.log", Kind::FifoWithOtherEnd,
                    "flotilla.log is not a regular file"},
        UnusualCase{"LogDirectory", "flotilla.log", Kind::Directory,
                    "flotilla.log is not a regular file"}),
    [](const ::testing::TestParamInfo<UnusualCase>& info) { return std::string(info.param.name); });

// A plain settings file and a fresh log are no news: nothing is said.
class PlainFiles : public CoreTest {
    void SetUpFiles() override {
        CoreTest::SetUpFiles();
        WriteSettings();
    }
};

TEST_F(PlainFiles, PlainSettingsAndFreshLogSayNothing) {
    OpenPage(false);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(LogLines().empty());
}

}  // namespace
