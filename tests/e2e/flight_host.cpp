// tests/e2e/flight_host.cpp — a user's working directory and flotilla-host process, and readers of its output.
#include "flight_host.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/log_lines.h"

namespace e2e {

Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

OrbitPoint CircularOrbit(double behind) {
    const double r = 6771000.0;
    const double v = std::sqrt(kEarthMu / r);
    const double a = -2.0 * std::asin(behind / (2.0 * r));
    // The velocity is perpendicular to the radius and turns counterclockwise, so the negative
    // angle puts the point behind the reference point along the direction of motion.
    return {{r * std::cos(a), r * std::sin(a), 0}, {-v * std::sin(a), v * std::cos(a), 0}};
}

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// A JSON string starting at p (at its opening quote); p is moved behind it.
std::string ReadString(const char*& p) {
    std::string out;
    if (*p != '"') return out;
    for (++p; *p && *p != '"'; ++p) {
        if (*p == '\\' && p[1]) ++p;
        out += *p;
    }
    if (*p == '"') ++p;
    return out;
}

// Returns the first match anywhere in the line. It points just past the quote, key, quote and
// colon (key.size() + 3), so the value must follow the colon with no space.
const char* ValueOf(const std::string& json, const std::string& key) {
    size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos ? nullptr : json.c_str() + at + key.size() + 3;
}

std::string StringField(const std::string& json, const std::string& key) {
    const char* p = ValueOf(json, key);
    return p ? ReadString(p) : std::string();
}

// Stays NaN in every component when the key is missing or not followed by '['. Each strtod skips
// one separator character, so "[1,2,3]" gives {1, 2, 3}.
Vec3 VectorField(const std::string& json, const std::string& key) {
    Vec3 v{NAN, NAN, NAN};
    const char* p = ValueOf(json, key);
    if (!p || *p != '[') return v;
    char* end = nullptr;
    v.x = std::strtod(p + 1, &end);
    v.y = std::strtod(end + 1, &end);
    v.z = std::strtod(end + 1, &end);
    return v;
}

std::vector<std::string> DockedField(const std::string& json) {
    std::vector<std::string> out;
    const char* p = ValueOf(json, "docked");
    if (!p || *p != '[') return out;
    ++p;
    // Quoted entries become names and null becomes ""; commas, spaces and anything else are
    // stepped over one character at a time.
    while (*p && *p != ']') {
        if (*p == '"') out.push_back(ReadString(p));
        else if (std::string(p, 4) == "null") out.push_back(""), p += 4;
        else ++p;
    }
    return out;
}

}  // namespace

std::vector<VesselState> ParseState(const std::string& text) {
    std::vector<VesselState> out;
    for (const std::string& line : SplitLines(text)) {
        // Only lines that begin with a vessel object count. Any other output of the reply, such as
        // prompts or log echoes, is dropped.
        if (line.rfind("{\"name\":", 0) != 0) continue;
        VesselState v;
        v.name = StringField(line, "name");
        v.cls = StringField(line, "class");
        v.body = StringField(line, "body");
        v.pos = VectorField(line, "pos");
        v.vel = VectorField(line, "vel");
        v.avel = VectorField(line, "avel");
        v.ori = VectorField(line, "ori");
        // Landed is true only for this exact spelling; a missing field or any spacing after the
        // colon reads as false.
        v.landed = line.find("\"landed\":true") != std::string::npos;
        v.docked = DockedField(line);
        out.push_back(v);
    }
    return out;
}

const VesselState* Find(const std::vector<VesselState>& vessels, const std::string& name) {
    for (const VesselState& v : vessels)
        if (v.name == name) return &v;
    return nullptr;
}

size_t CountNamed(const std::vector<VesselState>& vessels, const std::string& name) {
    size_t n = 0;
    for (const VesselState& v : vessels) n += v.name == name;
    return n;
}

// Drops the leading '!' or '?' and the word after it (the body or reference), then needs all 12
// numbers. "!Earth 1 2 3" gives {}, as does empty text, because the stream fails before the
// twelfth read.
std::vector<double> MessageNumbers(const std::string& text) {
    std::istringstream in(text.empty() ? text : text.substr(1));
    std::string first;
    in >> first;
    std::vector<double> numbers(12);
    for (double& n : numbers)
        if (!(in >> n)) return {};
    return numbers;
}

FlightHost::FlightHost(const Setup& setup) : setup_(setup) {
    char ini[256];
    std::snprintf(ini, sizeof ini, "%s\n0\n0\n%s\n127.0.0.1:%d\n", setup.nick.c_str(), setup.mode.c_str(),
                  setup.port);
    dir_.Write("netMFD.ini", ini);
    for (const std::string& c : setup.classFiles) dir_.Write("config/" + c + ".cfg", "ClassName = " + c + "\n");
    char scene[512];
    const OrbitPoint& w = setup.where;
    // %.17g writes each double with enough digits to read back to the same value. The EPOCH 0 line
    // comes first only for scenes placed by UTC.
    std::snprintf(scene, sizeof scene,
                  "%sVESSEL %s %s\n  BODY Earth\n  POS %.17g %.17g %.17g\n  VEL %.17g %.17g %.17g\n  PORTS 1\nEND\n",
                  setup.utc ? "EPOCH 0\n" : "", setup.vessel.c_str(), setup.cls.c_str(), w.pos.x, w.pos.y, w.pos.z, w.vel.x, w.vel.y, w.vel.z);
    dir_.Write("scene.txt", scene);
}

FlightHost::~FlightHost() = default;  // the process, if it still runs, is killed with it

// No --run-for: the host ends when its script ends, so a test that dies leaves no host behind.
void FlightHost::Start() {
    // The script is read from standard input ("-"), which is where Do writes. The scene and log
    // paths are relative, so they resolve in the working directory given below.
    std::vector<std::string> args = {FLOTILLA_BINARY_DIR "/flotilla-host", "--headless", "--scenario", "scene.txt",
                                     "--script", "-"};
    if (!setup_.motion) args.push_back("--no-motion");
    if (!setup_.module.empty()) {
        args.push_back("--module");
        args.push_back(setup_.module);
    }
    host_ = std::make_unique<testsupport::ChildProcess>(args, dir_.path());
}

// Does nothing before Start, so commands sent then are lost rather than queued.
void FlightHost::Do(const std::string& commands) {
    if (host_) host_->Write(commands + "\n");
}

std::vector<std::string> FlightHost::Log() const { return testsupport::LogLines(dir_.Read("flotilla.log")); }

// Each poll re-reads and re-splits the whole log file through Log().
long FlightHost::WaitLog(const std::string& text, size_t from, int timeoutMs) const {
    return testsupport::WaitForLogLine([this] { return Log(); }, text, from, timeoutMs);
}

size_t FlightHost::CountLog(const std::string& text, size_t from) const {
    std::vector<std::string> log = Log();
    size_t n = 0;
    for (size_t i = from; i < log.size(); ++i) n += log[i].find(text) != std::string::npos;
    return n;
}

// Only the first line waits the full timeout. After that, a 100 ms gap ends the reply, so a
// command whose output arrives in pieces further apart would be cut short.
std::vector<std::string> FlightHost::ReadReply(int timeoutMs) {
    std::vector<std::string> lines;
    std::string line;
    if (!host_ || !host_->ReadLine(line, timeoutMs)) return lines;
    lines.push_back(line);
    // The host writes a command's whole output at once: the rest is there already.
    while (host_->ReadLine(line, 100)) lines.push_back(line);
    return lines;
}

std::vector<VesselState> FlightHost::State(int timeoutMs) {
    Do("state");
    std::string text;
    for (const std::string& l : ReadReply(timeoutMs)) text += l + "\n";
    return ParseState(text);
}

std::string FlightHost::Page(int timeoutMs) {
    Do("page");
    std::string text;
    for (const std::string& l : ReadReply(timeoutMs)) text += l + "\n";
    return text;
}

// Returns a default ProcessResult when Start was never called.
testsupport::ProcessResult FlightHost::Quit(int timeoutMs) {
    Do("quit");
    return host_ ? host_->Wait(timeoutMs) : testsupport::ProcessResult{};
}

std::string FlightHost::Dump() const {
    std::string out = "--- " + setup_.nick + "'s flotilla.log:\n" + dir_.Read("flotilla.log");
    if (host_) out += "--- " + setup_.nick + "'s output:\n" + host_->Output();
    return out;
}

// lines_ mirrors a prefix of the log. Every line found new in one poll gets that poll's time, so a
// recorded time can be late by up to one poll period plus the read.
void LogClock::Poll() {
    std::vector<std::string> log = host_.Log();
    double now = clock_.Seconds();
    for (size_t i = lines_.size(); i < log.size(); ++i) {
        lines_.push_back(log[i]);
        times_.push_back(now);
    }
}

void LogClock::Watch(double seconds) {
    double end = clock_.Seconds() + seconds;
    // The do-while polls at least once even when seconds is zero or negative, and the last Poll
    // catches lines written during the final sleep.
    do {
        Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (clock_.Seconds() < end);
    Poll();
}

// times_[i] belongs to lines_[i] because Poll appends to both together.
std::vector<double> LogClock::TimesOf(const std::string& text, size_t from) const {
    std::vector<double> out;
    for (size_t i = from; i < lines_.size(); ++i)
        if (lines_[i].find(text) != std::string::npos) out.push_back(times_[i]);
    return out;
}

}  // namespace e2e
