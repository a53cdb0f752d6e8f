// hostprog/options.h — the host program's command line: what it means and how it is read.
#pragma once

#include <string>
#include <vector>

namespace hostprog {

struct Options {
    std::string modulePath;    // empty: libflotilla.so next to the program
    std::string scenarioPath;  // empty: the built-in scene
    std::string scriptPath;    // empty: no script; "-": standard input
    std::string snapshotPath;  // non-empty: display 0's page as PNG at the end of the run
    bool virtualClock = false; // exactly 1/60 s per frame, frames as fast as possible
    bool headless = false;     // no terminal view; print the page at exit
    bool motion = true;        // vessels move under gravity and thrust
    bool help = false;
    double runFor = -1.0;      // stop after this much host time; negative: no limit
    unsigned width = 256;      // display 0's page size in pixels
    unsigned height = 220;
};

// Reads the arguments after the program name. On a bad argument returns false with a message that
// names the option.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);

// The --help text: every option, the scenario format and the script commands.
const char* UsageText();

// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitRuntime = 1;   // the module cannot be loaded, or the run failed
constexpr int kExitUsage = 2;     // a bad command line
constexpr int kExitScenario = 3;  // a bad scenario file
constexpr int kExitScript = 4;    // a bad script line or a failed script command

}  // namespace hostprog
