// tests/core/settings_test.cpp — netMFD.ini: the four fields, the server-mode word and the optional server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/state.h"
#include "fakes.h"
#include "support/module_fixture.h"

using flotilla::nickname;
using flotilla::serverHost;
using flotilla::serverMode;
using flotilla::serverPort;

namespace {

// The bytes of netMFD.ini and the nickname, mode, host and port expected once the module has read
// it.
struct SettingsCase {
    const char* name;
    std::string file;
    std::string nick;
    bool server;
    std::string host;
    int port;
};

class SettingsFile : public testsupport::ModuleTest, public ::testing::WithParamInterface<SettingsCase> {
protected:
    // The file is written during fixture set-up; the test body only reads the globals, so the
    // values must already be set by the end of set-up.
    void SetUpFiles() override {
        fakes::Reset();
        dir_.Write("netMFD.ini", GetParam().file);
    }
};

TEST_P(SettingsFile, ReadsAtLoad) {
    const SettingsCase& c = GetParam();
    EXPECT_EQ(nickname, c.nick);
    EXPECT_EQ(serverMode, c.server);
    EXPECT_EQ(serverHost, c.host);
    EXPECT_EQ(serverPort, c.port);
}

// k40 is a 40-character nickname, and k31 is its first 31 characters, which is what the cut is
// expected to keep.
const std::string k31(31, 'n');
const std::string k40(40, 'n');

// Unset fields keep StupidUser, client mode and localhost:6667. SERVER is matched as a prefix, so
// SERVER2 still means server mode, but Server and server do not. Numbers may be hex or signed
// octal. A word that is not a whole number (zero, x) stops reading, so the mode word after it is
// lost. In host:port, a port outside 1 to 65535, an empty port or a missing host discards the
// whole word. A zero byte ends the text. The byte-order mark is skipped only once, at the very
// start.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    ::testing::Values(
        SettingsCase{"OneFieldPerLine", "Ace\n0\n0\nCLIENT\n", "Ace", false, "localhost", 6667},
        SettingsCase{"FieldsOnOneLine", "Ace 0 0 SERVER", "Ace", true, "localhost", 6667},
        SettingsCase{"ServerPrefixWithMore", "Ace 1 2 SERVER2", "Ace", true, "localhost", 6667},
        SettingsCase{"ServerWrongCase", "Ace 1 2 Server", "Ace", false, "localhost", 6667},
        SettingsCase{"ServerLowerCase", "Ace 1 2 server", "Ace", false, "localhost", 6667},
        SettingsCase{"HexOctalAndSigns", "Ace 0x1F -017 SERVER", "Ace", true, "localhost", 6667},
        SettingsCase{"BadNumberStopsReading", "Ace zero 0 SERVER", "Ace", false, "localhost", 6667},
        SettingsCase{"BadThirdField", "Ace 0 x SERVER", "Ace", false, "localhost", 6667},
        SettingsCase{"OnlyNickname", "Ace\n", "Ace", false, "localhost", 6667},
        SettingsCase{"EmptyFile", "", "StupidUser", false, "localhost", 6667},
        SettingsCase{"BlanksOnly", " \n\t\n", "StupidUser", false, "localhost", 6667},
        SettingsCase{"LongNicknameCut", k40 + " 0 0 SERVER", k31, true, "localhost", 6667},
        SettingsCase{"LongModeWordStillServer", "Ace 0 0 SERVER" + k40, "Ace", true, "localhost", 6667},
        SettingsCase{"ServerWordHost", "Ace 0 0 CLIENT irc.example.net", "Ace", false, "irc.example.net", 6667},
        SettingsCase{"ServerWordHostPort", "Ace 0 0 SERVER 127.0.0.1:7000", "Ace", true, "127.0.0.1", 7000},
        SettingsCase{"ServerWordBadPortIgnored", "Ace 0 0 CLIENT host:70000", "Ace", false, "localhost", 6667},
        SettingsCase{"ServerWordEmptyPortIgnored", "Ace 0 0 CLIENT host:", "Ace", false, "localhost", 6667},
        SettingsCase{"ServerWordNoHostIgnored", "Ace 0 0 CLIENT :7000", "Ace", false, "localhost", 6667},
        SettingsCase{"LeadingZeroByteKeepsDefaults", std::string("\0Ace 0 0 SERVER", 15), "StupidUser", false,
                     "localhost", 6667},
        SettingsCase{"ZeroByteEndsTheText", std::string("Ace\0 0 0 SERVER", 15), "Ace", false, "localhost", 6667},
        SettingsCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBF" "Ace 0 0 SERVER", "Ace", true, "localhost", 6667},
        SettingsCase{"ByteOrderMarkAloneLeavesDefaults", "\xEF\xBB\xBF", "StupidUser", false, "localhost", 6667},
        SettingsCase{"ByteOrderMarkOnlyAtTheStart", "\xEF\xBB\xBF\xEF\xBB\xBF" "Ace", "\xEF\xBB\xBF" "Ace", false,
                     "localhost", 6667}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// No settings file where the host runs: the defaults stand, and the first page says why and what to do,
// once. A file with a near name (Windows hides the .txt that Notepad adds) is named instead.
struct MissingCase {
    const char* name;
    std::vector<std::string> files;  // in the host's folder; a name ending in / is a directory
    std::string line;                // what the page says; "" for nothing, "<dir>" stands for the folder
};

class SettingsMissing : public testsupport::ModuleTest, public ::testing::WithParamInterface<MissingCase> {
protected:
    // Fresh fakes, then each listed name is made in the host's folder: a trailing slash makes a
    // directory, and anything else a file with valid settings, so a case listing netMFD.ini reads
    // Ace.
    void SetUpFiles() override {
        fakes::Reset();
        for (const std::string& f : GetParam().files) {
            if (f.back() == '/')
                dir_.MakeDir(f.substr(0, f.size() - 1));
            else
                dir_.Write(f, "Ace 0 0 CLIENT\n");
        }
    }
    // The page's rows run together without the blanks where lines were broken: the pieces' breaks depend on
    // the folder's length.
    static std::string WithoutBlanks(std::string s) {
        // Drops every space, so "rename it" and "renameit" compare equal; rows broken at different
        // blanks still match.
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
    }
};

TEST_P(SettingsMissing, FirstPageSaysWhatToDoOnce) {
    const MissingCase& c = GetParam();
    std::string expected = c.line;
    size_t at = expected.find("<dir>");
    // Replaces the five characters of "<dir>" with the canonical folder path, the form the page is
    // expected to print.
    if (at != std::string::npos) expected.replace(at, 5, std::filesystem::canonical(dir_.path()).string());
    // Only the exact name counts as read; NETMFD.INI or netmfd.ini.txt leave the default nickname.
    bool read = std::find(c.files.begin(), c.files.end(), "netMFD.ini") != c.files.end();
    EXPECT_STREQ(nickname, read ? "Ace" : "StupidUser");

    AddShip("GL-01");
    // The connection attempt fails, which keeps the title's disconnected form expected below.
    fakes::connectResult = -1;
    sim::OpenDisplay(0, 256, 220);
    EXPECT_EQ(Title(), std::string("kestrel's IRC - disconnected - ") + (read ? "Ace" : "StupidUser"));
    std::string shown;
    for (const testsupport::Row& r : Rows()) {
        // Every start-up row is expected in white.
        EXPECT_EQ(r.colour, flotilla::kWhite) << r.text;
        shown += r.text;
    }
    EXPECT_EQ(WithoutBlanks(shown), WithoutBlanks(expected));
    std::string logged;
    // Drops the first and last character of each log line before the log lines are joined and
    // compared with the expected text.
    for (const std::string& l : LogLines()) logged += l.substr(1, l.size() - 2);
    EXPECT_EQ(WithoutBlanks(logged), WithoutBlanks(expected));
    if (!Rows().empty()) {
        // A long line must be broken after a blank, so the first row ends in a space.
        EXPECT_EQ(Rows()[0].text.back(), ' ') << "broken at a blank: " << Rows()[0].text;
    }
    // Said at start-up only: a second page and the next attempts add nothing.
    sim::CloseDisplay(0);
    sim::OpenDisplay(0, 256, 220);
    std::string again;
    for (const testsupport::Row& r : Rows()) again += r.text;
    // The second page shows exactly the rows of the first, so nothing was added.
    EXPECT_EQ(again, shown);
}

const char kNoFile[] =
    "no netMFD.ini in <dir>: flying as StupidUser on localhost:6667; write one (see INSTALL.txt) and restart";

// Names that only contain netMFD (netMFDx.ini, old-netMFD.ini) and a directory are not near names,
// so they give the no-file line; with the right file present nothing is said, even beside a near
// one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsMissing,
    ::testing::Values(
        MissingCase{"NoFile", {}, kNoFile},
        MissingCase{"NotepadsTxt", {"netMFD.ini.txt"}, "found netMFD.ini.txt: rename it to netMFD.ini and restart"},
        MissingCase{"SmallLetters", {"netmfd.ini.txt"}, "found netmfd.ini.txt: rename it to netMFD.ini and restart"},
        MissingCase{"WrongCaseOnly", {"NETMFD.INI"}, "found NETMFD.INI: rename it to netMFD.ini and restart"},
        MissingCase{"OtherExtension", {"netMFD.txt"}, "found netMFD.txt: rename it to netMFD.ini and restart"},
        MissingCase{"DoubleIni", {"netMFD.ini.ini"}, "found netMFD.ini.ini: rename it to netMFD.ini and restart"},
        MissingCase{"NoExtension", {"netMFD"}, "found netMFD: rename it to netMFD.ini and restart"},
        MissingCase{"UnrelatedNamesAndADirectory", {"netMFDx.ini", "old-netMFD.ini", "netMFD.ini.d/"}, kNoFile},
        MissingCase{"RightFileBesideANearOne", {"netMFD.ini", "netMFD.ini.txt"}, ""}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// What reading skipped or ignored, and why: the notes the console shows at the first connection attempt.
TEST(SettingsNotes, SayWhatWasSkippedOrIgnoredAndWhy) {
    // Each file's bytes and the notes expected from it, in order; several faults in one file give
    // one note each.
    const struct {
        std::string file;
        std::vector<std::string> notes;
    } cases[] = {
        {"Ace 0 0 CLIENT irc.example.net:6667\n", {}},
        {"Ace\n", {}},  // a nickname alone is a complete file
        {"\xEF\xBB\xBF" "Ace 0 0 CLIENT", {"netMFD.ini: UTF-8 byte-order mark at the start skipped."}},
        {"Ace 0 0 CLIENT irc:99999",
         {"netMFD.ini: server word 'irc:99999' ignored: the port must be a number from 1 to 65535; using "
          "localhost:6667."}},
        {"Ace 0 0 CLIENT irc:",
         {"netMFD.ini: server word 'irc:' ignored: the port must be a number from 1 to 65535; using localhost:6667."}},
        {"Ace 0 0 CLIENT :7000",
         {"netMFD.ini: server word ':7000' ignored: no host name before the colon; using localhost:6667."}},
        {"Ace zero 0 SERVER irc:7000",
         {"netMFD.ini: 'zero' is not a whole number, so the words after it are ignored (client mode, server "
          "localhost:6667)."}},
        {"Ace 0 0 server", {"netMFD.ini: mode word 'server' is not SERVER in capitals: client mode."}},
        {"Ace 0 0 CLIENT irc:7000 #comment here", {"netMFD.ini: '#comment' and what follows it ignored: only five "
                                                   "words are read."}},
        {std::string(40, 'n') + " 0 0 CLIENT",
         {"netMFD.ini: the nickname is longer than 31 characters; cut to " + std::string(31, 'n') + "."}},
        {"\xEF\xBB\xBF" "Ace 0 0 server irc:0 more",
         {"netMFD.ini: UTF-8 byte-order mark at the start skipped.",
          "netMFD.ini: mode word 'server' is not SERVER in capitals: client mode.",
          "netMFD.ini: server word 'irc:0' ignored: the port must be a number from 1 to 65535; using localhost:6667.",
          "netMFD.ini: 'more' and what follows it ignored: only five words are read."}},
    };
    for (const auto& c : cases) {
        // Parses the bytes directly, without a file; each call's notes are compared alone, so the
        // test requires a call to drop the notes of the one before.
        flotilla::ParseSettings(c.file.data(), c.file.size());
        std::vector<std::string> notes;
        for (int i = 0; i < flotilla::SettingsNoteCount(); ++i) notes.push_back(flotilla::SettingsNote(i));
        EXPECT_EQ(notes, c.notes) << c.file;
    }
    // An index past the last note gives an empty string, not an error.
    EXPECT_STREQ(flotilla::SettingsNote(99), "");
}

class SettingsTitle : public testsupport::ModuleTest {
    // Only writes the settings file; there is no fakes::Reset here as there is in the other
    // fixtures.
    void SetUpFiles() override { dir_.Write("netMFD.ini", "Kestrel 0 0 SERVER\n"); }
};

TEST_F(SettingsTitle, NicknameReachesThePageTitle) {
    AddShip("GL-01");
    sim::OpenDisplay(0, 256, 220);
    // "kestrel's IRC" also heads the title when the nickname is Ace, so only the trailing Kestrel
    // comes from the file.
    EXPECT_EQ(Title(), "kestrel's IRC - disconnected - Kestrel");
}

}  // namespace
