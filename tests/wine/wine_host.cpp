// tests/wine/wine_host.cpp — the Windows test host under wine: its installation folder, process and replies.
#include "wine_host.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/log_lines.h"

namespace fs = std::filesystem;

namespace wine {
namespace {

// Strips every trailing CR and LF, so a reply line "end of page\r\n" from the Windows host
// compares equal to the end line "end of page".
std::string Chomp(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

// Runs a wine tool quietly (output away from the test's pipes), at most timeoutSeconds.
bool RunQuietly(const std::string& command, int timeoutSeconds) {
    // timeout stops the command after timeoutSeconds and makes it exit nonzero, so a hung wine
    // tool makes this false; stdin and all output go to /dev/null so the tool never holds the
    // test's pipes.
    std::string line = "timeout " + std::to_string(timeoutSeconds) + " " + command + " </dev/null >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

}  // namespace

// Only these two fixed paths are checked, not PATH; the first executable one wins.
std::string WineProgram() {
    for (const char* p : {"/usr/bin/wine", "/usr/local/bin/wine"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

WindowsBuild FindWindowsBuild(const std::string& arch) {
    const char* hostDir = std::getenv("FLOTILLA_WINTEST_DIR");
    WindowsBuild b;
    // FLOTILLA_WINTEST_DIR replaces build-wintest, e.g. arch "x64" gives <dir>/x64/Orbiter.exe;
    // the DLL always comes from dist/<arch>.
    b.hostExe = std::string(hostDir ? hostDir : FLOTILLA_SOURCE_DIR "/build-wintest") + "/" + arch + "/Orbiter.exe";
    b.moduleDll = std::string(FLOTILLA_SOURCE_DIR "/dist/") + arch + "/flotilla.dll";
    for (const std::string& f : {b.hostExe, b.moduleDll})
        if (!fs::exists(f)) b.missing += (b.missing.empty() ? "" : ", ") + f;
    return b;
}

WinePrefix::WinePrefix() {
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    // A prefix already set is used as is; dir_ stays null, so the destructor leaves its server
    // running.
    if (std::getenv("WINEPREFIX")) {
        ready_ = true;
        return;
    }
    dir_ = std::make_unique<testsupport::TempDir>();
    setenv("WINEPREFIX", dir_->path().c_str(), 1);
    // Kept alive between tests; should the test be killed outright, it still ends two minutes after its last
    // program.
    ready_ = RunQuietly("wineserver -p120", 30) && RunQuietly("wineboot -i", 180) && RunQuietly("wine cmd /c exit", 60);
}

WinePrefix::~WinePrefix() {
    // Only a prefix made here is shut down: kill the server, then wait for it to end before the
    // temp folder goes.
    if (!dir_) return;
    RunQuietly("wineserver -k", 30);
    RunQuietly("wineserver -w", 30);
    unsetenv("WINEPREFIX");
}

WineHost::WineHost(const WindowsBuild& build, const e2e::FlightHost::Setup& setup) : setup_(setup) {
    char ini[256];
    std::snprintf(ini, sizeof ini, "%s\r\n0\r\n0\r\n%s\r\n127.0.0.1:%d\r\n", setup.nick.c_str(), setup.mode.c_str(),
                  setup.port);
    dir_.Write("netMFD.ini", ini);
    for (const std::string& c : setup.classFiles) dir_.Write("config/" + c + ".cfg", "ClassName = " + c + "\r\n");
    char scene[512];
    const e2e::OrbitPoint& w = setup.where;
    std::snprintf(scene, sizeof scene, "VESSEL %s %s\r\n  BODY Earth\r\n  POS %.6f %.6f %.6f\r\n  VEL %.6f %.6f %.6f\r\nEND\r\n",
                  setup.vessel.c_str(), setup.cls.c_str(), w.pos.x, w.pos.y, w.pos.z, w.vel.x, w.vel.y, w.vel.z);
    dir_.Write("scene.txt", scene);
    dir_.MakeDir("Modules/Plugin");
    // The destination folder is new, so copy_file with default options finds no file to collide
    // with.
    fs::copy_file(build.hostExe, dir_.path() + "/Orbiter.exe");
    fs::copy_file(build.moduleDll, dir_.path() + "/Modules/Plugin/flotilla.dll");
}

WineHost::~WineHost() = default;  // a host still running is killed with its process object

void WineHost::Start() {
    // Runs in the installation folder so scene.txt, netMFD.ini and flotilla.log resolve there; the
    // script is fed through the child's input by Do.
    host_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{WineProgram(), "Orbiter.exe", "--scenario", "scene.txt", "--script", "-"}, dir_.path());
}

void WineHost::Do(const std::string& commands) {
    // Before Start there is no process and the commands are dropped.
    if (host_) host_->Write(commands + "\n");
}

std::string WineHost::LogBytes() const { return dir_.Read("flotilla.log"); }

std::vector<std::string> WineHost::Log() const { return testsupport::LogLines(LogBytes()); }

long WineHost::WaitLog(const std::string& text, size_t from, int timeoutMs) const {
    // Each poll re-reads the whole flotilla.log and splits it into lines.
    return testsupport::WaitForLogLine([this] { return Log(); }, text, from, timeoutMs);
}

std::vector<std::string> WineHost::Reply(const std::string& command, const std::string& endLine, int timeoutMs) {
    std::vector<std::string> lines;
    if (!host_) return lines;
    Do(command);
    std::string line;
    // Stops at the end line or when ReadLine fails, e.g. on timeout, returning whatever lines came
    // before.
    while (host_->ReadLine(line, timeoutMs)) {
        line = Chomp(line);
        if (line == endLine) break;
        lines.push_back(line);
    }
    return lines;
}

std::vector<e2e::VesselState> WineHost::State(int timeoutMs) {
    std::string text;
    for (const std::string& l : Reply("state", "end of state", timeoutMs)) text += l + "\n";
    return e2e::ParseState(text);
}

std::vector<std::string> WineHost::Page(int timeoutMs) { return Reply("page", "end of page", timeoutMs); }

testsupport::ProcessResult WineHost::Quit(int timeoutMs) {
    Do("quit");
    // Without Start there is nothing to wait for, and a default ProcessResult is returned.
    return host_ ? host_->Wait(timeoutMs) : testsupport::ProcessResult{};
}

std::string WineHost::Dump() const {
    std::string out = "--- " + setup_.nick + "'s flotilla.log:\n" + LogBytes();
    if (host_) out += "--- " + setup_.nick + "'s output:\n" + host_->Output();
    return out;
}

}  // namespace wine
