// hostprog/main.cpp — flotilla-host: reads the command line, loads the plug-in, builds the scene and runs it.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hostprog/flight_view.h"
#include "hostprog/line_source.h"
#include "hostprog/module_loader.h"
#include "hostprog/options.h"
#include "hostprog/page_text.h"
#include "hostprog/runtime.h"
#include "hostprog/scenario.h"
#include "hostprog/scene.h"
#include "hostprog/script.h"
#include "hostprog/snapshot.h"
#include "sim/sim.h"

using namespace hostprog;

namespace {

void OnStopSignal(int) { stopRequested = 1; }

// SIGINT and SIGTERM end the run cleanly at the next frame; no SA_RESTART so a waiting read wakes up.
// SIGPIPE is ignored as on the simulator's own platform: a dead peer or reader is an error code, not death.
void InstallSignals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

int ScriptError(int line, const std::string& message) {
    RestoreTerminal();
    std::fprintf(stderr, "script:%d: %s\n", line, message.c_str());
    return kExitScript;
}

// Results of running script commands: go on, the run ends normally, or (positive) an exit code.
constexpr int kGoOn = 0;
constexpr int kEnd = -1;

int RunOne(ScriptRunner& runner, const Command& cmd) {
    std::string error;
    switch (runner.Run(cmd, error)) {
    case ScriptRunner::Result::Next: return kGoOn;
    case ScriptRunner::Result::Quit:
    case ScriptRunner::Result::Stopped: return kEnd;
    case ScriptRunner::Result::Error: return ScriptError(cmd.line, error);
    }
    return kGoOn;
}

// Commands from standard input: in a real-time run frames go on while no line has arrived; with the
// virtual clock the host waits, so host time moves only when the script says so.
int RunStdinScript(ScriptRunner& runner, Runtime& runtime, bool virtualClock) {
    LineReader reader(STDIN_FILENO);
    int lineNo = 0;
    std::string line;
    while (true) {
        if (runtime.Ended()) return kEnd;
        LineReader::Status st = reader.Next(line, virtualClock);
        if (st == LineReader::Status::End) return kGoOn;
        if (st == LineReader::Status::Pending) {
            if (!virtualClock && !runtime.Frame()) return kEnd;
            continue;
        }
        ++lineNo;
        Command cmd;
        bool empty = false;
        std::string error;
        if (!ParseCommand(line, lineNo, cmd, empty, error)) return ScriptError(lineNo, error);
        if (empty) continue;
        int rc = RunOne(runner, cmd);
        if (rc != kGoOn) return rc;
    }
}

int RunCommands(ScriptRunner& runner, Runtime& runtime, const std::vector<Command>& commands) {
    for (const Command& cmd : commands) {
        if (runtime.Ended()) return kEnd;
        int rc = RunOne(runner, cmd);
        if (rc != kGoOn) return rc;
    }
    return kGoOn;
}

struct Prepared {
    Scenario scenario;
    std::vector<Command> commands;  // a script file, parsed before anything is loaded
};

int Prepare(const Options& opt, Prepared& p) {
    if (opt.scenarioPath.empty()) {
        p.scenario = DefaultScenario();
    } else {
        std::string text;
        if (!ReadFile(opt.scenarioPath, text)) {
            std::fprintf(stderr, "%s: cannot read: %s\n", opt.scenarioPath.c_str(), std::strerror(errno));
            return kExitScenario;
        }
        ScenarioError err;
        if (!ParseScenarioText(text, p.scenario, err)) {
            std::fprintf(stderr, "%s:%d: %s\n", opt.scenarioPath.c_str(), err.line, err.message.c_str());
            return kExitScenario;
        }
    }
    if (!opt.scriptPath.empty() && opt.scriptPath != "-") {
        std::string text;
        if (!ReadFile(opt.scriptPath, text)) {
            std::fprintf(stderr, "%s: cannot read: %s\n", opt.scriptPath.c_str(), std::strerror(errno));
            return kExitScript;
        }
        int line = 0;
        std::string error;
        if (!ParseScript(text, p.commands, line, error)) return ScriptError(line, error);
    }
    return kExitOk;
}

// The host's launch window: starting sessions and reloading the module between them.
class Launcher : public SessionControl {
public:
    Launcher(const Options& opt, ModuleLoader& module, const Scenario& scenario)
        : opt_(opt), module_(module), scenario_(scenario) {}

    // As in the simulator: the scenario's vessels appear, the session starts (opcOpenRenderViewport), then
    // the page opens on display 0.
    bool StartSession(const std::string& file, std::string& error) override {
        if (!file.empty()) {
            std::string text;
            ScenarioError err;
            if (!ReadFile(file, text)) {
                error = "start-session: cannot read " + file + ": " + std::strerror(errno);
                return false;
            }
            Scenario next;
            if (!ParseScenarioText(text, next, err)) {
                error = "start-session: " + file + ":" + std::to_string(err.line) + ": " + err.message;
                return false;
            }
            scenario_ = next;
        }
        sim::EndSession();
        // A real-time run shows the scene as it stands now by UTC: the new session's host time 0 is now.
        Scenario scene = opt_.virtualClock ? scenario_ : AtUtc(scenario_, UtcNow());
        if (!BuildScene(scene, error)) return false;
        sim::StartSession();
        if (!sim::OpenDisplay(0, opt_.width, opt_.height))
            std::fprintf(stderr, "flotilla-host: cannot open the FlotillaMFD page on display 0\n");
        return true;
    }

    bool Reload(std::string& error) override {
        if (sim::InSession()) {
            error = "reload: the host loads and unloads modules only between sessions (end-session first)";
            return false;
        }
        module_.Unload();
        if (module_.Load(module_.Path(), error)) return true;
        error = "reload: cannot load " + module_.Path() + ": " + error;
        return false;
    }

private:
    const Options& opt_;
    ModuleLoader& module_;
    Scenario scenario_;
};

// Ends a running session on every way out of Run, before the module is unloaded; declared after the loader
// so that it goes first.
struct SessionEnd {
    ~SessionEnd() { sim::EndSession(); }
};

int Run(const Options& opt, const Prepared& prepared) {
    InstallSignals();
    sim::Reset();
    sim::SetVirtualClock(opt.virtualClock);
    sim::SetMotion(opt.motion);
    sim::KeepRealTime(!opt.virtualClock);  // a real-time scene stays on UTC, however slow a frame
    if (opt.scenarioPath.empty()) EnsureClassFile("DeltaGlider");

    // As in the simulator: modules load first, then sessions start.
    ModuleLoader module;
    std::string error;
    std::string path = opt.modulePath.empty() ? DefaultModulePath() : opt.modulePath;
    if (!module.Load(path, error)) {
        std::fprintf(stderr, "flotilla-host: cannot load module %s: %s\n", path.c_str(), error.c_str());
        return kExitRuntime;
    }
    SessionEnd sessionEnd;
    Launcher launcher(opt, module, prepared.scenario);
    if (!launcher.StartSession("", error)) {
        std::fprintf(stderr, "flotilla-host: %s\n", error.c_str());
        return kExitRuntime;
    }

    std::unique_ptr<FlightView> view;
    if (!opt.headless) view = std::make_unique<FlightView>(opt, opt.scriptPath != "-");
    Runtime runtime(opt, view.get());
    ScriptRunner runner(runtime, stdout, &launcher);

    int rc = kGoOn;
    if (opt.scriptPath == "-") rc = RunStdinScript(runner, runtime, opt.virtualClock);
    else rc = RunCommands(runner, runtime, prepared.commands);
    if (rc == kGoOn) runtime.RunToEnd();
    if (rc > 0) return rc;  // the session ends and the module is unloaded on the way out

    view.reset();
    if (!opt.snapshotPath.empty() && !SnapshotDisplay(0, opt.width, opt.height, opt.snapshotPath, error)) {
        std::fprintf(stderr, "flotilla-host: snapshot: %s\n", error.c_str());
        return kExitRuntime;
    }
    if (opt.headless) {
        std::string page = DisplayPageText(0);
        std::fwrite(page.data(), 1, page.size(), stdout);
        std::fflush(stdout);
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    std::string error;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), opt, error)) {
        std::fprintf(stderr, "flotilla-host: %s\n", error.c_str());
        return kExitUsage;
    }
    if (opt.help) {
        std::fputs(UsageText(), stdout);
        return kExitOk;
    }
    Prepared prepared;
    int rc = Prepare(opt, prepared);
    if (rc != kExitOk) return rc;
    return Run(opt, prepared);
}
