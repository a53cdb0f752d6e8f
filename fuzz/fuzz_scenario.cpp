// fuzz/fuzz_scenario.cpp — the host program's scenario parser on arbitrary text; a scenario it accepts must
// build in the simulated host exactly as parsed.
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "hostprog/scenario.h"
#include "hostprog/scene.h"
#include "sim/sim.h"
#include "support/harness.h"

namespace {

// Counts one line more than there are line feeds, so "a\nb\n" gives 3 and the empty text gives 1;
// a parser may therefore blame the empty line after a final line feed.
size_t CountLines(const std::string& text) {
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// An accepted scenario must satisfy these rules on its own: at least one vessel, a focus index
// inside the list, unique non-empty names, bodies the host knows, 0 to kMaxPorts ports and finite
// vectors. It must then build on an emptied host with the same vessel count and the focus on the
// named vessel.
void CheckAccepted(const hostprog::Scenario& s) {
    if (s.vessels.empty()) fuzzsupport::Fail("accepted a scenario without vessels");
    if (s.focusIndex < 0 || static_cast<size_t>(s.focusIndex) >= s.vessels.size())
        fuzzsupport::Fail("focus index %d of %zu vessels", s.focusIndex, s.vessels.size());
    std::set<std::string> names;
    for (const hostprog::ScenarioVessel& v : s.vessels) {
        const sim::NewVessel& n = v.vessel;
        if (n.name.empty() || !names.insert(n.name).second) fuzzsupport::Fail("empty or repeated vessel name");
        if (!sim::Body(n.body.c_str())) fuzzsupport::Fail("unknown body %s", n.body.c_str());
        if (n.ports < 0 || n.ports > hostprog::kMaxPorts) fuzzsupport::Fail("%d ports", n.ports);
        if (!Finite(n.pos) || !Finite(n.vel) || !Finite(n.ori) || !Finite(n.avel)) fuzzsupport::Fail("non-finite vector");
    }
    // The host is emptied first, so the count compared below holds only the scenario's vessels and
    // not those of an earlier input.
    sim::Reset();
    std::string error;
    if (!hostprog::BuildScene(s, error)) fuzzsupport::Fail("accepted scenario does not build: %s", error.c_str());
    if (sim::VesselNames().size() != s.vessels.size()) fuzzsupport::Fail("built %zu vessels", sim::VesselNames().size());
    VESSEL* focus = oapiGetFocusInterface();
    // A null focus fails here before GetName is called on it.
    if (!focus || s.vessels[static_cast<size_t>(s.focusIndex)].vessel.name != focus->GetName())
        fuzzsupport::Fail("focus is not the scenario's focus vessel");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    hostprog::Scenario scenario;
    hostprog::ScenarioError error;
    if (hostprog::ParseScenarioText(text, scenario, error)) {
        CheckAccepted(scenario);
    } else {
        // A rejection must name a line that exists in the text, from 1 to CountLines(text), and
        // must carry a message.
        if (error.line < 1 || static_cast<size_t>(error.line) > CountLines(text))
            fuzzsupport::Fail("error on line %d of %zu", error.line, CountLines(text));
        if (error.message.empty()) fuzzsupport::Fail("error without a message");
    }
    return 0;
}
