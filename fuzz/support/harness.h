// fuzz/support/harness.h — what the fuzz targets share: the working directory, loading the module on the
// simulated host with a scene, and the checks that every input must leave true.
#pragma once

#include <chrono>
#include <cstddef>
#include <set>
#include <string>

#include "host/hostapi.h"

namespace fuzzsupport {

// The local user's nickname, from the netMFD.ini the working directory holds.
constexpr const char* kNick = "pilot";
// The scene: the tracked and focus vessel, and a second local vessel that a peer's nickname may displace.
constexpr const char* kTracked = "GL-01";
constexpr const char* kOther = "Shuttle";

// Reports a broken invariant and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// For one input: the working directory is a fresh directory under $TMPDIR (made once per process, removed at
// exit) with config/ class files and netMFD.ini, as the module reads and writes relative to it; the directory
// the fuzzer started in is restored afterwards, so that its relative corpus and artifact paths keep working.
class InWorkDir {
public:
    InWorkDir();
    ~InWorkDir();
    InWorkDir(const InWorkDir&) = delete;
    InWorkDir& operator=(const InWorkDir&) = delete;
};

struct LoadOptions {
    bool openDisplay = true;  // a page on display 0: console lines are made, and the page connects
    bool joinTelemetry = false;  // with a page: the server confirms the telemetry join, so the module sends
    bool motion = false;         // the host moves vessels under gravity and thrust each frame
};
// Inside an InWorkDir: unloads the module if loaded, empties the host, loads the module again and builds the scene (motion off,
// clock at 0). With a display the module connects to the scripted socket and is `connected`.
void LoadModule(const LoadOptions& options = LoadOptions{});

// Advances the virtual clock by seconds in one jump and runs one frame of the module.
void JumpAndFrame(double seconds);

// The host's records: no call on a deleted or unknown vessel, and every vessel's state finite.
void CheckHostRecords();
// CheckHostRecords, and the user's own vessel still there, and every vessel either from the scene or named in
// allowed (the nicknames that sent something).
void CheckHost(const std::set<std::string>& allowed);
// The longest single call the module took on behalf of the host, over the whole process (a frame, a received
// text, a console line): with FLOTILLA_FUZZ_TIMING set in the environment it is printed at exit, to see
// whether any input stalls the host's frame. Each target times the calls it makes.
void NoteCallTime(const char* what, double seconds);
template <class Call>
void Timed(const char* what, Call call);

// With FLOTILLA_FUZZ_SHOW set in the environment, prints the host's events and errors and the console, to see
// what one input does (run the target on that input alone).
void ShowIfAsked();
// The shared console: every slot terminated, at most 36 characters, only bytes 32 to 127; count in range.
void CheckConsole();

template <class Call>
void Timed(const char* what, Call call) {
    auto start = std::chrono::steady_clock::now();
    call();
    NoteCallTime(what, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace fuzzsupport
