// fuzz/fuzz_script.cpp — the host program's script parser on arbitrary text, and every script it accepts run
// against the module on the simulated host, with motion on and a budget of host time.
//
// The run: the module loaded with the scene (no page open: the script opens one), commands carried out by the
// host program's own runner; `advance` and `wait-log` run real frames of 1/60 s until the input's budget of
// 600 frames (10 s of host time) is spent, after which the run ends as a run-for limit ends it. Only commands
// that act on the host and the page run; one that would write a file is skipped.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hostprog/script.h"
#include "sim/sim.h"
#include "support/harness.h"

namespace {

constexpr int kFrameBudget = 600;

class BudgetFrames : public hostprog::FrameDriver {
public:
    bool Advance(double seconds) override {
        const double target = sim::Now() + seconds;
        while (sim::Now() < target - 1e-9)
            if (!Frame()) return false;
        return true;
    }
    Wait RunUntil(bool (*done)(void*), void* context, double seconds) override {
        const double deadline = sim::Now() + seconds;
        while (true) {
            if (done(context)) return Wait::Met;
            if (sim::Now() >= deadline - 1e-9) return Wait::TimedOut;
            if (!Frame()) return Wait::Stopped;
        }
    }
    DWORD Width() const override { return 300; }
    DWORD Height() const override { return 300; }

private:
    bool Frame() {
        if (frames_ >= kFrameBudget) return false;
        ++frames_;
        fuzzsupport::Timed("frame", [] { sim::Frame(); });
        return true;
    }
    int frames_ = 0;
};

// Commands that act on the host and the page. Anything else (a command that writes a file where the script
// says) is parsed but not carried out.
bool Runnable(hostprog::Op op) {
    using hostprog::Op;
    switch (op) {
    case Op::Advance: case Op::Key: case Op::Open: case Op::Close: case Op::Focus: case Op::Thrust: case Op::Dock:
    case Op::Undock: case Op::Land: case Op::Lift: case Op::Delete: case Op::State: case Op::Page: case Op::WaitLog:
    case Op::Quit:
        return true;
    default:
        return false;
    }
}

FILE* Sink() {
    static FILE* sink = std::fopen("/dev/null", "w");
    return sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<hostprog::Command> commands;
    int errorLine = 0;
    std::string error;
    if (!hostprog::ParseScript(text, commands, errorLine, error)) {
        if (errorLine < 1 || error.empty()) fuzzsupport::Fail("parse error on line %d: '%s'", errorLine, error.c_str());
        return 0;
    }
    fuzzsupport::InWorkDir here;
    fuzzsupport::LoadOptions options;
    options.openDisplay = false;
    options.motion = true;
    fuzzsupport::LoadModule(options);
    BudgetFrames frames;
    hostprog::ScriptRunner runner(frames, Sink());
    for (const hostprog::Command& cmd : commands) {
        if (!Runnable(cmd.op)) continue;
        std::string why;
        hostprog::ScriptRunner::Result result = runner.Run(cmd, why);
        if (result == hostprog::ScriptRunner::Result::Error && why.empty()) fuzzsupport::Fail("error without a message");
        if (result != hostprog::ScriptRunner::Result::Next) break;
    }
    fuzzsupport::CheckHostRecords();
    fuzzsupport::CheckConsole();
    fuzzsupport::ShowIfAsked();
    return 0;
}
