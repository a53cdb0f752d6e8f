// fuzz/support/harness.cpp — the shared working directory, module loading and invariant checks.
#include "support/harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/entry.h"
#include "core/state.h"
#include "mfd/console.h"
#include "sim/sim.h"
#include "support/fake_net.h"

namespace fuzzsupport {
namespace {

// Stays empty until MakeWorkDir makes the one directory this process uses; after that it holds its
// path.
std::string workDir;
// True from opcDLLInit until the matching opcDLLExit, so LoadModule and Unload never exit the
// module twice.
bool loaded = false;

// Creates the parent directories first, because config/Vessels does not exist yet in a fresh
// directory.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Runs at exit; the error_code overload keeps a failed removal from throwing while the process
// ends.
void RemoveWorkDir() {
    if (workDir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(workDir, ec);
}

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Only the motion, fuel and engine fields are checked; handles and the aux arrays may hold
// anything.
void CheckStatus(const std::string& name, const VESSELSTATUS& s) {
    if (!Finite(s.position) || !Finite(s.velocity) || !Finite(s.angularVelocity) || !Finite(s.orientation) ||
        !std::isfinite(s.fuelLevel) || !std::isfinite(s.mainEngineLevel) || !std::isfinite(s.hoverEngineLevel))
        Fail("vessel %s has a non-finite state: pos %g %g %g vel %g %g %g", name.c_str(), s.position.x, s.position.y,
             s.position.z, s.velocity.x, s.velocity.y, s.velocity.z);
}

struct Longest {
    const char* what = nullptr;
    double seconds = 0;
};
// Up to eight labels, filled in order of first use; a ninth distinct label finds no slot and is
// not recorded.
Longest longest[8];

void PrintLongest() {
    for (const Longest& l : longest)
        if (l.what) std::fprintf(stderr, "longest %s: %.3f ms\n", l.what, l.seconds * 1000.0);
}

void Unload() {
    if (!loaded) return;
    opcDLLExit(nullptr);
    sim::Reset();
    loaded = false;
}

int startDir = -1;  // the fuzzer's own working directory, as an open descriptor

// mkdtemp replaces the XXXXXX in place, so pattern becomes the new path. The early return makes
// the files and the atexit removal happen once per process.
void MakeWorkDir() {
    if (!workDir.empty()) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/flotilla-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) Fail("cannot make a working directory from %s", pattern.c_str());
    workDir = pattern;
    namespace fs = std::filesystem;
    fs::path dir(workDir);
    WriteFile(dir / "config" / "DeltaGlider.cfg", "ClassName = DeltaGlider\n");
    WriteFile(dir / "config" / "ShuttleA.cfg", "ClassName = ShuttleA\n");
    WriteFile(dir / "config" / "Vessels" / "ShuttlePB.cfg", "ClassName = ShuttlePB\n");
    // Its first line is kNick, which is why the module's local nickname equals kNick.
    WriteFile(dir / "netMFD.ini", std::string(kNick) + "\n0\n0\nCLIENT\n");
    std::atexit(RemoveWorkDir);
}

}  // namespace

void Fail(const char* format, ...) {
    std::fprintf(stderr, "\n==== broken invariant: ");
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
    // Aborts rather than exits, so libFuzzer treats the input as a crash.
    std::abort();
}

InWorkDir::InWorkDir() {
    MakeWorkDir();
    // The start directory is opened once, before the first chdir, so the descriptor always names
    // the fuzzer's directory and fchdir can return there.
    if (startDir < 0) startDir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (startDir < 0 || chdir(workDir.c_str()) != 0) Fail("cannot enter %s", workDir.c_str());
}

InWorkDir::~InWorkDir() {
    if (fchdir(startDir) != 0) Fail("cannot return to the fuzzer's directory");
}

void LoadModule(const LoadOptions& options) {
    // The previous load is exited before the host is reset, so the module tears down its state
    // while the vessels it refers to still exist.
    if (loaded) opcDLLExit(nullptr);
    sim::Reset();
    static bool unloadAtExit = false;
    if (!unloadAtExit) {
        // Registered after the host's state exists, so it runs before that is destroyed: pages left open by
        // the last input are destroyed by the host, not dropped with it (LeakSanitizer would report them).
        unloadAtExit = true;
        std::atexit(Unload);
    }
    NetReset();
    // The timestep hook is set before init, so every later sim::Frame runs opcPreStep.
    sim::SetTimestep(&opcPreStep);
    opcDLLInit(nullptr);
    loaded = true;

    // Tracked vessel at 6771 km from the centre moving at 7672.6 m/s; the other is 2000 m farther
    // out and 500 m ahead, 0.6 m/s slower.
    const double r = 6771000.0;
    sim::NewVessel tracked;
    tracked.name = kTracked;
    tracked.pos = VECTOR3{r, 0, 0};
    tracked.vel = VECTOR3{0, 7672.6, 0};
    tracked.ports = 2;
    sim::NewVessel other;
    other.name = kOther;
    other.cls = "ShuttleA";
    other.pos = VECTOR3{r + 2000.0, 500.0, 0};
    other.vel = VECTOR3{0, 7672.0, 0};
    if (!sim::AddVessel(tracked) || !sim::AddVessel(other)) Fail("the host refused the scene");
    if (options.openDisplay && !sim::OpenDisplay(0, 300, 300)) Fail("the page does not open");
    // The join text is queued and consumed in one 0.12 s frame, after which telemetryJoined must
    // already be set.
    if (options.openDisplay && options.joinTelemetry) {
        static const char join[] = ":pilot!~pilot@127.0.0.1 JOIN :#Telemetry\r\n";
        NetQueueRead(join, sizeof join - 1);
        JumpAndFrame(0.12);
        if (!flotilla::telemetryJoined) Fail("the telemetry join is not confirmed");
    }
    // Motion is switched on last, so the set-up frames run with the vessels held still.
    sim::SetMotion(options.motion);
}

void JumpAndFrame(double seconds) {
    sim::SetClock(sim::Now() + seconds);
    Timed("frame", [] { sim::Frame(); });
}

void NoteCallTime(const char* what, double seconds) {
    // The environment is read once per process, on the first call.
    static const bool asked = std::getenv("FLOTILLA_FUZZ_TIMING") != nullptr;
    if (!asked) return;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(PrintLongest);
    }
    for (Longest& l : longest) {
        // Takes the first empty slot or the slot already holding this label, and keeps only the
        // largest time.
        if (!l.what || std::strcmp(l.what, what) == 0) {
            l.what = what;
            if (seconds > l.seconds) l.seconds = seconds;
            return;
        }
    }
}

// Scans every error the host has recorded since its last reset, not only those since the previous
// check.
void CheckHostRecords() {
    for (const std::string& e : sim::Errors())
        if (e.find("deleted vessel") != std::string::npos || e.find("unknown vessel handle") != std::string::npos)
            Fail("host error: %s", e.c_str());
    for (const std::string& name : sim::VesselNames())
        CheckStatus(name, sim::Status(oapiGetVesselByName(name.c_str())));
}

void CheckHost(const std::set<std::string>& allowed) {
    CheckHostRecords();
    if (!oapiGetVesselByName(kTracked)) Fail("the user's own vessel %s is gone", kTracked);
    for (const std::string& name : sim::VesselNames())
        if (name != kTracked && name != kOther && !allowed.count(name))
            Fail("vessel %s is neither the scene's nor a sender's", name.c_str());
}

void ShowIfAsked() {
    static const bool asked = std::getenv("FLOTILLA_FUZZ_SHOW") != nullptr;
    if (!asked) return;
    for (const std::string& e : sim::Events()) std::fprintf(stderr, "event: %s\n", e.c_str());
    for (const std::string& e : sim::Errors()) std::fprintf(stderr, "error: %s\n", e.c_str());
    // Slots 0 to kConsoleNewest inclusive; empty slots are skipped.
    for (int i = 0; i <= flotilla::kConsoleNewest; ++i)
        if (flotilla::consoleLines[i][0]) std::fprintf(stderr, "console %2d: %s\n", i, flotilla::consoleLines[i]);
    std::fprintf(stderr, "lines sent: %zu\n", NetLinesSent());
}

void CheckConsole() {
    using namespace flotilla;
    // consoleCount may range from 0 to kConsoleNewest.
    if (consoleCount < 0 || consoleCount > kConsoleNewest) Fail("consoleCount %d", consoleCount);
    for (int i = 0; i < kConsoleSlots; ++i) {
        const char* slot = consoleLines[i];
        const void* end = std::memchr(slot, '\0', kConsoleSlotSize);
        if (!end) Fail("console slot %d is not terminated", i);
        size_t n = static_cast<size_t>(static_cast<const char*>(end) - slot);
        if (n > static_cast<size_t>(kPieceLength)) Fail("console slot %d holds %zu characters", i, n);
        // Slots past kConsoleNewest, up to kConsoleSlots, must stay empty.
        if (i > kConsoleNewest && n) Fail("console slot %d is beyond the scroll-back", i);
        for (size_t k = 0; k < n; ++k) {
            unsigned char c = static_cast<unsigned char>(slot[k]);
            // Only bytes 32 to 127 are allowed, so control bytes and bytes with the high bit set
            // fail.
            if (c < 32 || c >= 128) Fail("console slot %d holds byte %u", i, c);
        }
    }
}

}  // namespace fuzzsupport
