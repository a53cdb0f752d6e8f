// tests/e2e/flight_host.h — one user of an end-to-end run: a working directory and a real flotilla-host process.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace e2e {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 operator-(const Vec3& a, const Vec3& b);
double Length(const Vec3& v);
Vec3 Cross(const Vec3& a, const Vec3& b);

// A 400 km circular orbit of Earth in the x-y plane: the point `behind` metres of chord behind the
// point (6771 km, 0, 0), with its circular velocity.
struct OrbitPoint {
    Vec3 pos, vel;
};
OrbitPoint CircularOrbit(double behind);
constexpr double kEarthMu = 3.986004418e14;

// One vessel as the host program's "state" command prints it.
struct VesselState {
    std::string name, cls, body;
    Vec3 pos, vel, avel, ori;
    bool landed = false;
    std::vector<std::string> docked;  // per port: the docked vessel's name, or "" when free
};
// Parses the JSON lines of "state"; lines that are no vessel are skipped.
std::vector<VesselState> ParseState(const std::string& text);
const VesselState* Find(const std::vector<VesselState>& vessels, const std::string& name);
size_t CountNamed(const std::vector<VesselState>& vessels, const std::string& name);

// The 12 numbers of a state message text ("!Earth x y z ..." or "?ref x y z ..."); empty if unreadable.
std::vector<double> MessageNumbers(const std::string& text);

// One user: netMFD.ini with a nickname and the server, config/ with class files, a scenario with one
// vessel, and flotilla-host run headless in real time with its script fed from the test.
class FlightHost {
public:
    struct Setup {
        std::string nick;
        int port = 0;
        std::string vessel;
        std::string cls = "DeltaGlider";
        OrbitPoint where = CircularOrbit(0);
        std::vector<std::string> classFiles = {"DeltaGlider"};  // file names below config/, without .cfg
        bool motion = true;
        std::string mode = "CLIENT";  // the settings file's fourth word: SERVER sends every 20 s, not 60 s
        std::string module;           // the plug-in to load; empty: the one built next to flotilla-host
        bool utc = false;             // the scene placed by UTC (EPOCH 0): where is the place at that moment
    };
    explicit FlightHost(const Setup& setup);
    ~FlightHost();

    void Start();
    // Hands script commands to the host (a line feed is added).
    void Do(const std::string& commands);

    // flotilla.log, one console piece per line, without the quotes around each.
    std::vector<std::string> Log() const;
    // Waits until a log line after index `from` contains text; its index, or -1 on time-out.
    long WaitLog(const std::string& text, size_t from = 0, int timeoutMs = 20000) const;
    size_t CountLog(const std::string& text, size_t from = 0) const;

    // Every vessel of the host's scene, as "state" prints it once the commands before it have run.
    std::vector<VesselState> State(int timeoutMs = 10000);
    // The page as "page" prints it: title, then "#RRGGBB text" rows.
    std::string Page(int timeoutMs = 10000);
    testsupport::ProcessResult Quit(int timeoutMs = 20000);

    const std::string& nick() const { return setup_.nick; }
    const std::string& vessel() const { return setup_.vessel; }
    const std::string& dir() const { return dir_.path(); }
    // The log and the host's own output so far, for failure messages.
    std::string Dump() const;

private:
    // Reads the lines one command prints (they come in one write), after the first one arrives.
    std::vector<std::string> ReadReply(int timeoutMs);

    Setup setup_;
    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ChildProcess> host_;
};

// Seconds since a start point, for runs measured in real time.
class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// Follows a log and notes the real time at which each line was first seen (polled every few ms).
class LogClock {
public:
    LogClock(const FlightHost& host, const Stopwatch& clock) : host_(host), clock_(clock) {}
    // Polls for `seconds`, noting the time of every new line.
    void Watch(double seconds);
    // Times of the lines that contain text, from line index `from` on.
    std::vector<double> TimesOf(const std::string& text, size_t from = 0) const;
    const std::vector<std::string>& lines() const { return lines_; }

private:
    void Poll();
    const FlightHost& host_;
    const Stopwatch& clock_;
    std::vector<std::string> lines_;
    std::vector<double> times_;
};

}  // namespace e2e
