// tests/wine/wine_host.h — one Windows user of a mixed run: an installation folder with the test host
// (Orbiter.exe) and flotilla.dll built in the simulator's ABI, run under wine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flight_host.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace wine {

// Where the Windows builds of one architecture ("x86" or "x64") are; empty when they are not built.
struct WindowsBuild {
    std::string hostExe;    // Orbiter.exe
    std::string moduleDll;  // flotilla.dll
    std::string missing;    // what is missing, when something is
};
WindowsBuild FindWindowsBuild(const std::string& arch);

// The wine program, or empty when wine is not installed.
std::string WineProgram();

// A wine prefix of its own for a test run, with wine's services started before any test process (a wine
// server started by a test's child would inherit the test's pipes); the server is stopped at the end.
// When WINEPREFIX is set already (the test command made one), that one is used and left running.
class WinePrefix {
public:
    WinePrefix();
    ~WinePrefix();
    bool Ready() const { return ready_; }

private:
    std::unique_ptr<testsupport::TempDir> dir_;
    bool ready_ = false;
};

// The installation: netMFD.ini, config\<class>.cfg, scene.txt with one vessel, Orbiter.exe and
// Modules\Plugin\flotilla.dll; the host runs headless with its script fed from the test.
class WineHost {
public:
    WineHost(const WindowsBuild& build, const e2e::FlightHost::Setup& setup);
    ~WineHost();

    void Start();
    void Do(const std::string& commands);
    // flotilla.log as bytes, and one console piece per line without the quotes and the line end.
    std::string LogBytes() const;
    // Any file of the installation folder, as bytes; written before Start, as a user would.
    std::string ReadFile(const std::string& relative) const { return dir_.Read(relative); }
    void WriteFile(const std::string& relative, const std::string& bytes) const { dir_.Write(relative, bytes); }
    std::vector<std::string> Log() const;
    long WaitLog(const std::string& text, size_t from = 0, int timeoutMs = 20000) const;
    std::vector<e2e::VesselState> State(int timeoutMs = 10000);
    // The page as drawn: the title, then "#RRGGBB text" rows.
    std::vector<std::string> Page(int timeoutMs = 10000);
    testsupport::ProcessResult Quit(int timeoutMs = 30000);

    const std::string& nick() const { return setup_.nick; }
    const std::string& dir() const { return dir_.path(); }
    std::string Dump() const;

private:
    // The reply lines of one command, up to its end line.
    std::vector<std::string> Reply(const std::string& command, const std::string& endLine, int timeoutMs);

    e2e::FlightHost::Setup setup_;
    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ChildProcess> host_;
};

}  // namespace wine
