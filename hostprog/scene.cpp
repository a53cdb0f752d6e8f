// hostprog/scene.cpp — the built-in scene and the placing of scenario vessels in the host.
#include "hostprog/scene.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "hostprog/orbit.h"

namespace hostprog {

// The speed along y is the circular speed sqrt(mu / r), at right angles to the radius along x.
// With Earth's usual mu of about 3.986e14 m^3/s^2, that is about 7.67 km/s.
Scenario DefaultScenario() {
    ScenarioVessel gl;
    gl.vessel.name = "GL-01";
    gl.vessel.cls = "DeltaGlider";
    gl.vessel.body = "Earth";
    const double r = 6771000.0;  // 400 km above Earth's 6371 km
    const double mu = sim::BodyMu(sim::Body("Earth"));
    gl.vessel.pos = VECTOR3{r, 0, 0};
    gl.vessel.vel = VECTOR3{0, std::sqrt(mu / r), 0};
    gl.focus = true;
    Scenario s;
    s.vessels.push_back(gl);
    // Placed by the clock everyone shares, so that users who start it at different moments fly together.
    s.utc = true;
    s.epoch = 0;
    return s;
}

// The copy is changed, never the argument. Propagate updates each copied position and velocity in
// place, over the time from the epoch to utcSeconds.
Scenario AtUtc(const Scenario& scenario, double utcSeconds) {
    Scenario out = scenario;
    if (!scenario.utc) return out;
    for (ScenarioVessel& v : out.vessels) {
        if (v.vessel.landed) continue;
        OBJHANDLE body = sim::Body(v.vessel.body.c_str());
        Propagate(sim::BodyMu(body), sim::BodyRadius(body), v.vessel.pos, v.vessel.vel, utcSeconds - scenario.epoch);
    }
    return out;
}

double UtcNow() {
    using namespace std::chrono;
    // Counts seconds since the system clock's epoch, which is 1970-01-01 00:00 UTC for
    // std::chrono::system_clock as of C++20.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Vessels are added in file order. On the first refusal the function returns, and the vessels
// added before it stay in the host. If focusIndex matches no vessel, no focus is set.
bool BuildScene(const Scenario& scenario, std::string& error) {
    OBJHANDLE focus = nullptr;
    for (size_t i = 0; i < scenario.vessels.size(); ++i) {
        const ScenarioVessel& v = scenario.vessels[i];
        OBJHANDLE h = sim::AddVessel(v.vessel);
        if (!h) {
            error = "the host refused vessel '" + v.vessel.name + "'";
            return false;
        }
        if (static_cast<int>(i) == scenario.focusIndex) focus = h;
    }
    if (focus) sim::SetFocus(focus);
    return true;
}

// Errors from the file system go into ec and are not reported. An existing file is left untouched,
// and a new file holds only the ClassName line.
void EnsureClassFile(const std::string& cls) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path file = fs::path("config") / (cls + ".cfg");
    if (fs::exists(file, ec)) return;
    fs::create_directories("config", ec);
    std::ofstream out(file);
    out << "ClassName = " << cls << "\n";
}

}  // namespace hostprog
