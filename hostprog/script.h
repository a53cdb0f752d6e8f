// hostprog/script.h — script commands: the parser of one line and the runner that carries them out on the host.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/hostapi.h"

namespace hostprog {

enum class Op {
    Advance, Key, Open, Close, Focus, Thrust, Dock, Undock, Land, Lift, Delete, State, Page, WaitLog, Snapshot, Quit,
    EndSession, StartSession, Pause, Resume, Reload
};

struct Command {
    Op op = Op::Quit;
    int line = 0;
    std::string vessel;    // focus, thrust, dock, undock, land, lift, delete
    std::string other;     // dock: the vessel docked to
    std::string text;      // wait-log: the text looked for; snapshot: the file; start-session: the scenario or ""
    double seconds = 0;    // advance, wait-log
    double level = 0;      // thrust
    DWORD key = 0;         // key
    int display = 0;       // open, close, page, snapshot
    UINT port = 0;         // dock, undock
    THGROUP_TYPE group = THGROUP_MAIN;
};

// Parses one script line. Returns false with a message on a bad line; a blank or comment line gives
// true with empty set to true.
bool ParseCommand(const std::string& line, int lineNo, Command& out, bool& empty, std::string& error);

// Parses a whole script; stops at the first bad line, whose number goes to errorLine.
bool ParseScript(const std::string& text, std::vector<Command>& out, int& errorLine, std::string& error);

// Thruster group by number (0-14) or name (main, retro, hover, up, down, left, right, forward, back).
bool ParseGroup(const std::string& word, THGROUP_TYPE& out);

// Displays a script may address.
constexpr int kScriptDisplays = 4;

// What the runner needs of the program around it: frames and the page size.
class FrameDriver {
public:
    virtual ~FrameDriver() = default;
    // Runs frames until the host clock has advanced by seconds. False when the run must end
    // (run-for reached, the user quit, a signal).
    virtual bool Advance(double seconds) = 0;
    // Runs frames until done() holds or seconds of host time have passed, checking done() first.
    enum class Wait { Met, TimedOut, Stopped };
    virtual Wait RunUntil(bool (*done)(void*), void* context, double seconds) = 0;
    virtual DWORD Width() const = 0;
    virtual DWORD Height() const = 0;
};

// What the runner needs for the session commands: the host's launch window, as it were.
class SessionControl {
public:
    virtual ~SessionControl() = default;
    // Ends a running session, then starts one with the scenario FILE (empty: the scene of the last start).
    virtual bool StartSession(const std::string& file, std::string& error) = 0;
    // Unloads the module and loads it again; only between sessions, as the host's module list allows.
    virtual bool Reload(std::string& error) = 0;
};

class ScriptRunner {
public:
    // Without a SessionControl, start-session and reload are errors.
    ScriptRunner(FrameDriver& frames, FILE* out, SessionControl* sessions = nullptr)
        : frames_(frames), out_(out), sessions_(sessions) {}
    enum class Result { Next, Quit, Stopped, Error };
    // Carries out one command. On Error, error holds the message (without the line prefix).
    Result Run(const Command& cmd, std::string& error);

private:
    Result Dock(const Command& cmd, std::string& error);
    Result WaitLog(const Command& cmd, std::string& error);
    Result Snapshot(const Command& cmd, std::string& error);
    Result Session(const Command& cmd, std::string& error);
    FrameDriver& frames_;
    FILE* out_;
    SessionControl* sessions_;
};

}  // namespace hostprog
