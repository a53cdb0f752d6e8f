// hostprog/script_runner.cpp — carries out script commands on the simulated host, one small function per kind.
#include "hostprog/script.h"

#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "hostprog/page_text.h"
#include "hostprog/snapshot.h"
#include "hostprog/state_json.h"
#include "sim/sim.h"

namespace hostprog {

namespace {

typedef ScriptRunner::Result Result;

void Print(FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);  // readers follow the output through a pipe while the program runs
}

Result Fail(std::string& error, const std::string& message) {
    error = message;
    return Result::Error;
}

OBJHANDLE Find(const std::string& name) { return oapiGetVesselByName(name.c_str()); }

Result NoVessel(std::string& error, const std::string& name) { return Fail(error, "no vessel named '" + name + "'"); }

// Follows flotilla.log from the start, looking for a line that contains the text.
struct LogWatch {
    std::string text;
    std::streamoff offset = 0;
    std::string partial;

    static bool Check(void* self) { return static_cast<LogWatch*>(self)->Found(); }

    bool Found() {
        // A log that is not a regular file (a FIFO, say) would block the open until a writer
        // comes; the module never writes to such a log, so there is nothing to wait for there.
        struct stat st;
        if (stat("flotilla.log", &st) != 0 || !S_ISREG(st.st_mode)) return false;
        std::ifstream in("flotilla.log", std::ios::binary);
        if (!in) return false;
        in.seekg(0, std::ios::end);
        std::streamoff size = in.tellg();
        if (size < offset) {  // emptied since the last look: read it again from the start
            offset = 0;
            partial.clear();
        }
        in.seekg(offset);
        std::string chunk(static_cast<size_t>(size - offset), '\0');
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        offset = size;
        partial += chunk;
        size_t start = 0, nl;
        while ((nl = partial.find('\n', start)) != std::string::npos) {
            if (partial.substr(start, nl - start).find(text) != std::string::npos) return true;
            start = nl + 1;
        }
        partial.erase(0, start);
        return false;
    }
};

}  // namespace

Result ScriptRunner::Dock(const Command& cmd, std::string& error) {
    OBJHANDLE a = Find(cmd.vessel), b = Find(cmd.other);
    if (!a) return NoVessel(error, cmd.vessel);
    if (!b) return NoVessel(error, cmd.other);
    if (a == b) return Fail(error, "a vessel cannot dock to itself");
    VESSEL* va = oapiGetVesselInterface(a);
    if (cmd.port >= va->DockCount())
        return Fail(error, cmd.vessel + " has no port " + std::to_string(cmd.port));
    VESSEL* vb = oapiGetVesselInterface(b);
    for (UINT p = 0; p < vb->DockCount(); ++p) {
        if (vb->DockingStatus(p)) continue;
        if (!sim::Dock(a, cmd.port, b, p)) return Fail(error, "the host refused the docking");
        return Result::Next;
    }
    return Fail(error, cmd.other + " has no free port");
}

Result ScriptRunner::WaitLog(const Command& cmd, std::string& error) {
    LogWatch watch;
    watch.text = cmd.text;
    switch (frames_.RunUntil(&LogWatch::Check, &watch, cmd.seconds)) {
    case FrameDriver::Wait::Met: return Result::Next;
    case FrameDriver::Wait::Stopped: return Result::Stopped;
    case FrameDriver::Wait::TimedOut: break;
    }
    char secs[32];
    std::snprintf(secs, sizeof secs, "%g", cmd.seconds);
    return Fail(error, "wait-log: no line containing '" + cmd.text + "' in flotilla.log after " + secs + " s");
}

Result ScriptRunner::Snapshot(const Command& cmd, std::string& error) {
    std::string why;
    if (SnapshotDisplay(cmd.display, frames_.Width(), frames_.Height(), cmd.text, why)) return Result::Next;
    return Fail(error, "snapshot: " + why);
}

// end-session, start-session, pause, resume, reload.
Result ScriptRunner::Session(const Command& cmd, std::string& error) {
    switch (cmd.op) {
    case Op::EndSession:
        if (!sim::InSession()) return Fail(error, "end-session: no session is running");
        sim::EndSession();
        return Result::Next;
    case Op::Pause:
    case Op::Resume: sim::Pause(cmd.op == Op::Pause); return Result::Next;
    case Op::StartSession:
    case Op::Reload: {
        if (!sessions_) return Fail(error, "this host cannot start sessions or reload the module");
        std::string why;
        bool ok = cmd.op == Op::Reload ? sessions_->Reload(why) : sessions_->StartSession(cmd.text, why);
        return ok ? Result::Next : Fail(error, why);
    }
    default: return Fail(error, "not a session command");
    }
}

// Commands that act on the scene, the clock or the pages need a session; between sessions the host is in
// its launch window, where no frame runs.
static bool NeedsSession(Op op) {
    switch (op) {
    case Op::State: case Op::Quit: case Op::EndSession: case Op::StartSession: case Op::Reload: case Op::Close:
        return false;
    default: return true;
    }
}

Result ScriptRunner::Run(const Command& cmd, std::string& error) {
    if (NeedsSession(cmd.op) && !sim::InSession())
        return Fail(error, "no session is running (start-session first)");
    OBJHANDLE v = nullptr;
    switch (cmd.op) {
    case Op::Focus: case Op::Thrust: case Op::Undock: case Op::Land: case Op::Lift: case Op::Delete:
        v = Find(cmd.vessel);
        if (!v) return NoVessel(error, cmd.vessel);
        break;
    default: break;
    }
    switch (cmd.op) {
    case Op::Advance: return frames_.Advance(cmd.seconds) ? Result::Next : Result::Stopped;
    case Op::Key: sim::Key(0, cmd.key); return Result::Next;
    case Op::Open:  // a page already open there is destroyed first, as when the user reselects the mode
        if (!sim::OpenDisplay(cmd.display, frames_.Width(), frames_.Height()))
            return Fail(error, "cannot open the page on display " + std::to_string(cmd.display) +
                                   " (mode not registered or no focus vessel)");
        return Result::Next;
    case Op::Close: sim::CloseDisplay(cmd.display); return Result::Next;
    case Op::Focus: sim::SetFocus(v); return Result::Next;
    case Op::Thrust: sim::SetThrust(v, cmd.group, cmd.level); return Result::Next;
    case Op::Dock: return Dock(cmd, error);
    case Op::Undock:
        if (cmd.port >= oapiGetVesselInterface(v)->DockCount())
            return Fail(error, cmd.vessel + " has no port " + std::to_string(cmd.port));
        sim::Undock(v, cmd.port);
        return Result::Next;
    case Op::Land: sim::SetLanded(v, true); return Result::Next;
    case Op::Lift: sim::SetLanded(v, false); return Result::Next;
    case Op::Delete: oapiDeleteVessel(v); return Result::Next;
    case Op::State: Print(out_, StateJson()); return Result::Next;
    case Op::Page: Print(out_, DisplayPageText(cmd.display)); return Result::Next;
    case Op::WaitLog: return WaitLog(cmd, error);
    case Op::Snapshot: return Snapshot(cmd, error);
    case Op::Quit: return Result::Quit;
    case Op::EndSession: case Op::StartSession: case Op::Pause: case Op::Resume: case Op::Reload:
        return Session(cmd, error);
    }
    return Fail(error, "unknown command");
}

}  // namespace hostprog
