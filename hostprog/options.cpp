// hostprog/options.cpp — reads the command line and holds the --help text.
#include "hostprog/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace hostprog {

namespace {

// Accepts only text that strtod reads to its very end, so "12s" or "1.5 " fails. Results that set
// errno, such as values out of range, are rejected, and so are infinities and NaN. Leading white
// space is still skipped by strtod, so " 12" passes.
bool ParseNumber(const std::string& text, double& out) {
    // Empty text has to be caught here: strtod would return 0 with end at the terminator, and the
    // end check below would let it through.
    if (text.empty()) return false;
    char* end = nullptr;
    // errno is cleared first because strtod only sets it on failure and never resets it, so an
    // earlier error would otherwise reject a good number.
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Only plain digits are allowed, with no sign and no spaces. The five-character cap keeps v at
// most 99999, so the accumulation cannot overflow before the range check. "0" and "00000" come out
// below 1 and fail.
bool ParseDimension(const std::string& text, unsigned& out) {
    if (text.empty() || text.size() > 5) return false;
    unsigned long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        // "256" accumulates as 2, then 25, then 256.
        v = v * 10 + static_cast<unsigned long>(c - '0');
    }
    // The host packs width and height into 16 bits each.
    if (v < 1 || v > 65535) return false;
    out = static_cast<unsigned>(v);
    return true;
}

bool ParseSize(const std::string& text, unsigned& w, unsigned& h) {
    // Splits at the first lower-case x, so "256x220" gives 256 and 220. "256X220", "x220" and
    // "256x220x1" all fail because one side is not a plain number.
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    return ParseDimension(text.substr(0, x), w) && ParseDimension(text.substr(x + 1), h);
}

}  // namespace

// Walks the arguments once, left to right, and a repeated option overwrites the earlier value. The
// first bad argument stops parsing with a message in error, and fields already set by earlier
// arguments stay set in out.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        size_t eq = name.find('=');
        // Only an argument that starts with -- is split at its first '='. "--size=80x24" becomes
        // name --size and value 80x24, and "--run-for=1=2" gets value "1=2". "-h=1" stays whole
        // and is reported as unknown.
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        // A flag given with =VALUE is refused rather than ignored, so "--virtual=no" is an error,
        // not a way to turn the virtual clock off.
        auto flag = [&](bool& target) {
            if (hasValue) {
                error = "option " + name + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        // Uses the inline =VALUE when there is one. Otherwise it consumes the next argument by
        // advancing i, so the loop skips it, and that argument is taken as it stands even when it
        // begins with --. A trailing option with nothing after it fails.
        auto takeValue = [&]() {
            if (hasValue) return true;
            if (i + 1 >= args.size()) {
                error = "option " + name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        if (name == "--help" || name == "-h") {
            if (!flag(out.help)) return false;
        } else if (name == "--virtual") {
            if (!flag(out.virtualClock)) return false;
        } else if (name == "--headless") {
            if (!flag(out.headless)) return false;
        } else if (name == "--no-motion") {
            // frozen only lets flag() reject a stray =VALUE. The option's actual effect is
            // clearing out.motion on the next line.
            bool frozen = false;
            if (!flag(frozen)) return false;
            out.motion = false;
        } else if (name == "--module" || name == "--scenario" || name == "--script" || name == "--snapshot") {
            if (!takeValue()) return false;
            // An empty value can only come from "--module=" or an empty next argument. It is
            // refused because an empty path field means the default module, the built-in scenario,
            // no script or no snapshot.
            if (value.empty()) {
                error = "option " + name + " needs a non-empty value";
                return false;
            }
            (name == "--module"     ? out.modulePath
             : name == "--scenario" ? out.scenarioPath
             : name == "--script"   ? out.scriptPath
                                    : out.snapshotPath) = value;
        } else if (name == "--run-for") {
            if (!takeValue()) return false;
            // Zero is accepted and means stopping after no host time. "1e3" gives 1000 seconds,
            // while "-1", "abc" and "inf" are refused.
            if (!ParseNumber(value, out.runFor) || out.runFor < 0) {
                error = "option --run-for needs a number of seconds >= 0, got '" + value + "'";
                return false;
            }
        } else if (name == "--size") {
            if (!takeValue()) return false;
            // "--size 640x480" sets width 640 and height 480, and each side must be 1 to 65535 as
            // ParseDimension enforces.
            if (!ParseSize(value, out.width, out.height)) {
                error = "option --size needs WIDTHxHEIGHT in pixels (1 to 65535 each), got '" + value + "'";
                return false;
            }
        } else {
            // The message quotes the argument as typed, =VALUE included, rather than the split
            // name, so the user sees exactly what was not recognised.
            error = "unknown option '" + args[i] + "' (try --help)";
            return false;
        }
    }
    // With no arguments at all the loop never runs, and out keeps whatever it held on entry.
    return true;
}

// Returns a pointer to a raw string literal, so it stays valid for the whole run and the caller
// must not free it. main prints it unchanged for --help.
const char* UsageText() {
    return R"(Usage: flotilla-host [OPTIONS]

Loads the Flotilla plug-in into the simulated host, builds a scene, starts a
session, opens the FlotillaMFD page on display 0 for the focus vessel and runs
frames, 60 per second of host time. The working directory plays the simulator's
root: netMFD.ini, flotilla.log and config/ are read and written there.

The host lives as the simulator does. The plug-in is loaded once and stays
loaded across sessions; each session starts with the host clock at 0 and calls
opcOpenRenderViewport, and its end calls opcCloseRenderViewport, closes every
page and destroys every vessel. The plug-in's callbacks are looked up by name,
each only if exported: opcPreStep and opcPostStep each frame (never while
paused; never opcTimestep), opcPause, opcFocusChanged, opcTimeAccChanged,
opcDeleteVessel. A frame's step is capped at 0.1 s and the first three of a
session count 0.01 s each; the clock runs on while paused. A vessel deleted
during a frame (or by the script) goes at the end of the next frame, after
opcDeleteVessel. Names are found whatever their letter case. A vessel class
needs config/vessels/CLASS.cfg or config/CLASS.cfg: without either the host
writes ">>> TERMINATING <<<" to standard error and ends with exit code 1. The
host's own log lines go to standard error, "host: " first.

Options:
  --module PATH      plug-in to load (default: libflotilla.so next to this program)
  --scenario FILE    build the scene from FILE (default: one DeltaGlider "GL-01"
                     in a 400 km circular orbit of Earth, placed by UTC;
                     config/DeltaGlider.cfg is then created if missing)
  --virtual          virtual clock: exactly 1/60 s per frame, frames as fast as
                     possible (default: real time); the scene starts as written,
                     not moved to the current UTC time
  --run-for SECONDS  stop after that much host time
  --headless         no terminal view; run the script, then run until --run-for
                     (if given) and exit, printing the page as 'page' does
  --script FILE|-    run the commands in FILE ('-': standard input)
  --size WxH         size of display 0's page in pixels (default 256x220)
  --no-motion        vessels stay where they are put (no gravity, no thrust)
  --snapshot FILE    at the end of the run, write display 0's page as a PNG
                     picture (display size, black, monospace text in colour)
  --help             this text
  Options that take a value also accept --option=VALUE.

Interactive run (without --headless): the flight view fills the terminal and is
redrawn a few times a second while frames run at 60 per second. On the left the
page (title and console rows in their colours); on the right every vessel with
class, body, altitude, distance and closing speed from the focus vessel (m/s,
positive while closing) and its docked ports (P>NAME/Q: own port P holds NAME's
port Q), then a plot around the focus vessel (@; others by letter) in its
orbital plane (up radial, right along track; x/y when it is not orbiting),
scaled to the nearest three vessels within 50 km. Vessels marked "remote" are
other users' copies: the ones created during the run with oapiCreateVessel,
which only the plug-in does (scenario vessels are never marked). Below the page,
when the terminal is tall enough, the session panel lists each of them by its
owner's nickname with class, distance and how long ago the host last placed it;
a copy not placed for more than two of its owner's send periods (120 s, or 40 s
for an owner seen sending every 20 s) is marked STALE. Keys (thrust acts on the
focus vessel):
  5 8 R C V      to the page (host key codes 6, 9, 19, 46, 47): send, poll,
                 rejoin, C, V switch the tracked vessel to the focus vessel
                 (V on another user's copy only warns; V again within 5 s
                 goes to the page)
  w / s, + / -   main thrust up / down by 10%
  ] / [          retro thrust up / down by 10%
  i k j l o b    translation up, down, left, right, forward, back: each press
                 fires for 0.5 s of host time; hold the key to keep firing
  x              cut all thrust
  Tab            give the focus to the next vessel
  t              next rendezvous target (default: the nearest vessel)
  d              dock the focus vessel with the nearest vessel (first free
                 port of each): only within 2 m, centre to centre, and below
                 0.5 m/s relative speed; else "Too far" or "Too fast"
In orbit the focus vessel holds its attitude on its orbit (prograde hold):
main thrust and o push prograde, retro and b retrograde, i / k radial out /
in, l / j along the orbit normal / antinormal, wherever it is on its orbit.
Below the vessel list the rendezvous panel shows the focus vessel seen from
the target in the target's orbit frame (radial, along track, cross track):
offsets, velocities, range, closing speed (the mean of the last second, so
that an update that moves a copy does not make it jump) and the closest
approach if nothing fires; the plot is then centred on the target (+), with
the focus vessel's coasting path for the next 10 minutes dotted.
  u              undock every port of the focus vessel
  p              write the page as flotilla-page-N.png (first free N) here
  h or ?         show / hide the list of keys (Esc hides it)
  q              quit
Ctrl-C and SIGTERM end the run cleanly; the terminal is restored on every way
out, crashes included. After the script (if any) the program runs until q,
Ctrl-C or --run-for.

Scenario file: one block per vessel; '#' begins a comment to the end of the
line; keywords are upper case; vessel names and classes are single words.
  EPOCH SECONDS          # optional, outside the blocks: the states below are
                         # those at SECONDS after 1970-01-01 00:00 UTC
  VESSEL NAME CLASS
    BODY Earth           # Sun, Earth or Moon (default Earth)
    POS x y z            # metres, relative to BODY (required)
    VEL x y z            # m/s (default 0 0 0)
    ORI x y z            # orientation angles, rad (default 0 0 0)
    AVEL x y z           # angular velocity, rad/s (default 0 0 0)
    PORTS N              # docking ports, 0 to 64 (default 1)
    LANDED               # resting on the ground
    FOCUS                # the focus vessel (default: the first vessel)
  END
A bad line is reported as "FILE:LINE: message" before the plug-in is loaded.
With an EPOCH, a real-time run moves every vessel in orbit (closed, clear of
its body; not landed) along its orbit from the epoch to the current UTC time
before the run starts, so that users who start the same scene at different
moments find its vessels at the same place for the same wall time. The
built-in scene is placed that way (EPOCH 0, GL-01 at x = 6771 km then).
With --virtual the vessels start as written.

Script commands, one per line ('#' at the start of a line: comment; blank
lines are ignored). A bad line or a failed command is reported as
"script:LINE: message" and ends the program.
  advance SECONDS          run frames for that much host time (at most a day, 86400)
  key CODE                 pass a host key code (a keyboard scan code, 1 to 221)
                           to display 0's page
  open [DISPLAY]           open the page on DISPLAY (default 0) for the focus vessel
  close [DISPLAY]          destroy that display's page (default 0)
  focus VESSEL             give VESSEL the input focus
  thrust VESSEL GROUP LEVEL
                           set a thruster group (0-14, or main, retro, hover,
                           up, down, left, right, forward, back) to LEVEL (0 to 1)
  dock VESSEL PORT OTHER   dock VESSEL's PORT to OTHER's first free port
  undock VESSEL PORT       release what is docked at VESSEL's PORT
  land VESSEL / lift VESSEL
                           put VESSEL on the ground / take it off
  delete VESSEL            delete VESSEL from the scene (at the end of the next frame)
  pause / resume           pause the simulation (opcPause; no per-frame calls while
                           paused, host time runs on) / let it run again
  end-session              end the session: opcCloseRenderViewport, every page
                           closed, every vessel destroyed; the plug-in stays loaded.
                           Until the next start-session only state, quit, reload,
                           close and start-session are allowed
  start-session [FILE]     end a running session, then start a new one with the
                           scenario FILE (default: the last scene started) at host
                           time 0, and open the page on display 0
  reload                   between sessions: unload the plug-in (opcDLLExit, then
                           the library is closed) and load it again
  state                    one JSON object per vessel, one per line: name, class,
                           body, pos, vel, avel, ori (arrays of 3 numbers), landed,
                           docked (per port: the docked vessel's name or null)
  page [DISPLAY]           the page's title line, then each console row that holds
                           text as "#RRGGBB text"
  snapshot FILE [DISPLAY]  write the page of DISPLAY (default 0) as a PNG image
  wait-log TEXT SECONDS    run frames until flotilla.log has a line containing TEXT
                           (everything between the command and the last word);
                           an error if SECONDS (at most a day) of host time pass first
  quit                     end the program

Exit codes: 0 done, 1 the plug-in could not be loaded, the run failed or a
vessel class had no class file, 2 bad command line, 3 bad scenario, 4 bad
script line or failed script command.
)";
}

}  // namespace hostprog
