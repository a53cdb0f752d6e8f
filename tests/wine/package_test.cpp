// tests/wine/package_test.cpp — the release package as a Windows user gets it: the zip's files and checksums,
// then an installation made from it as INSTALL.txt says (the DLL in Modules\Plugin, the sample netMFD.ini in
// the root with the user's nickname and server), loaded by the test host under wine, joining ngircd on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "e2e_fixture.h"
#include "support/log_lines.h"
#include "wine_host.h"

namespace fs = std::filesystem;

namespace wine {
namespace {

bool Required() { return std::getenv("FLOTILLA_WINDOWS_REQUIRED") != nullptr; }

// The package: FLOTILLA_PACKAGE, else the newest dist/flotilla-*-windows.zip of the sources.
std::string FindPackage() {
    if (const char* p = std::getenv("FLOTILLA_PACKAGE")) return p;
    std::string newest;
    fs::file_time_type newestTime{};
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(FLOTILLA_SOURCE_DIR "/dist", ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind("flotilla-", 0) != 0 || name.size() < 22 || name.substr(name.size() - 12) != "-windows.zip") continue;
        if (newest.empty() || e.last_write_time() > newestTime) {
            newest = e.path().string();
            newestTime = e.last_write_time();
        }
    }
    return newest;
}

// What a command prints, or "" when it fails.
std::string Output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    return pclose(p) == 0 ? out : "";
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Whether every line of a text ends in CR LF.
bool WindowsLineEnds(const std::string& text) {
    if (text.empty() || text.back() != '\n') return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    return true;
}

class WinePackage : public e2e::ServerTest, public ::testing::WithParamInterface<const char*> {
protected:
    static void SetUpTestSuite() {
        if (!WineProgram().empty()) prefix_ = new WinePrefix;
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }

    void SetUp() override {
        zip_ = FindPackage();
        host_ = FindWindowsBuild(GetParam()).hostExe;
        std::string why = WineProgram().empty()                  ? "wine is not installed"
                          : zip_.empty()                         ? "no package in dist/ (scripts/package.sh)"
                          : !fs::exists(host_)                   ? "not built: " + host_
                          : Output("command -v unzip").empty()   ? "unzip is not installed"
                          : !prefix_->Ready()                    ? "the wine prefix could not be made"
                                                                 : "";
        if (!why.empty()) {
            if (Required()) FAIL() << why;
            GTEST_SKIP() << why;
        }
        ServerTest::SetUp();
        ASSERT_EQ(std::system(("unzip -q " + Quoted(zip_) + " -d " + Quoted(unpacked_.path())).c_str()), 0) << zip_;
    }

    // The version in the package's name: flotilla-<version>-windows.zip.
    std::string Version() const {
        std::string name = fs::path(zip_).filename().string();
        return name.substr(9, name.size() - 9 - 12);
    }

    static WinePrefix* prefix_;
    std::string zip_, host_;
    testsupport::TempDir unpacked_;
};

WinePrefix* WinePackage::prefix_ = nullptr;

TEST_P(WinePackage, InstallsIntoASimulatorFolderAndThePageJoins) {
    // The package as downloaded: its files, checksums that hold, Windows text files.
    std::string listing = Output("unzip -Z1 " + Quoted(zip_));
    EXPECT_EQ(listing, "INSTALL.txt\nSHA256SUMS\nnetMFD.ini\nx64/flotilla.dll\nx86/flotilla.dll\n");
    EXPECT_NE(Output("cd " + Quoted(unpacked_.path()) + " && sha256sum -c SHA256SUMS"), "");
    std::string install = unpacked_.Read("INSTALL.txt");
    EXPECT_TRUE(WindowsLineEnds(install));
    for (const char* step : {"Modules\\Plugin", "netMFD.ini.txt", "flotilla.log", "Joined #TELEMETRY"})
        EXPECT_NE(install.find(step), std::string::npos) << "INSTALL.txt does not mention " << step;
    std::string sample = unpacked_.Read("netMFD.ini");
    EXPECT_EQ(sample, "YourNickname 0 0 CLIENT irc.example.net:6667\r\n");

    // Installed as INSTALL.txt says: the architecture's DLL in Modules\Plugin, the sample netMFD.ini in the
    // root with the user's own nickname and the session's server.
    WindowsBuild build{host_, unpacked_.path() + "/" + GetParam() + "/flotilla.dll", ""};
    e2e::FlightHost::Setup user = User("winnie", "GL-W", 0);
    WineHost winnie(build, user);
    winnie.WriteFile("netMFD.ini", Replaced(Replaced(sample, "YourNickname", "winnie"), "irc.example.net:6667",
                                            "127.0.0.1:" + std::to_string(server_.port())));
    winnie.Start();
    ASSERT_GE(winnie.WaitLog("Joined #TELEMETRY", 0, 60000), 0) << winnie.Dump();

    // The page: connected under the user's nickname, the join in light red, and the banner naming the
    // package's version.
    std::vector<std::string> page = winnie.Page();
    ASSERT_FALSE(page.empty()) << winnie.Dump();
    EXPECT_EQ(page[0], "kestrel's IRC - connected - winnie");
    EXPECT_NE(std::find(page.begin(), page.end(), "#FF8080 Joined #TELEMETRY"), page.end()) << winnie.Dump();
    std::string said;
    for (const std::string& piece : winnie.Log()) said += piece;
    EXPECT_EQ(said.find("FlotillaMFD by the Flotilla authors, version " + Version() + " Build "), 0u) << said;
    EXPECT_EQ(said.find("netMFD.ini"), std::string::npos) << "a good settings file is no news: " << said;

    // FLOTILLA_PAGE_PICTURE=FILE.bmp keeps the page as the display draws it (the picture in the README).
    if (const char* keep = std::getenv("FLOTILLA_PAGE_PICTURE")) {
        winnie.Do("picture page.bmp");
        winnie.Page();  // the picture is written once the commands before "page" have run
        std::ofstream(keep, std::ios::binary) << winnie.ReadFile("page.bmp");
    }
    testsupport::ProcessResult done = winnie.Quit();
    EXPECT_EQ(done.exitCode, 0) << done.err;
}

INSTANTIATE_TEST_SUITE_P(Arch, WinePackage, ::testing::Values("x86", "x64"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace wine
