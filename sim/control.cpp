// sim/control.cpp — the scene controls of sim.h: reset, bodies, vessels added as a scenario would, records.
#include <algorithm>

#include "sim/sim.h"
#include "sim/world.h"

using namespace sim::detail;

namespace sim {

// Empties the world at once: unlike EndSession, no closeViewport callback runs and the lists are
// cleared without deleting each record, and vessel serials start again from zero.
void Reset() {
    World& w = W();
    CloseAllDisplays();  // page destructors are module code: run them while the module is still loaded
    w.displays.clear();
    w.modes.clear();
    w.vessels.clear();
    w.known.clear();
    w.all.clear();
    w.focus = nullptr;
    w.nextSerial = 0;
    w.sysBase = w.simBase = 0.0;
    w.sysFrames = w.simFrames = w.sessionFrames = 0;
    w.lastFrame = std::chrono::steady_clock::now();
    w.paused = false;
    w.timeAcc = 1.0;
    w.inSession = false;
    w.motion = false;
    w.keepRealTime = false;
    w.lag = 0.0;
    w.callbacks = Callbacks{};
    hostrules::ClearDeletions(w.deletions);
    w.errors.clear();
    w.events.clear();
    w.log.clear();
}

OBJHANDLE Body(const char* name) { return BodyByName(name); }

double BodyMu(OBJHANDLE body) {
    detail::Body* b = FindBody(body);
    return b ? b->mu : 0.0;
}

double BodyRadius(OBJHANDLE body) {
    detail::Body* b = FindBody(body);
    return b ? b->radius : 0.0;
}

// Returns null for an unknown body, an empty name or a name already held exactly; a negative port
// count becomes zero, e.g. -2 gives no ports. Unlike oapiCreateVessel, no class file is checked
// and no event is recorded.
OBJHANDLE AddVessel(const NewVessel& vessel) {
    detail::Body* body = BodyByName(vessel.body.c_str());
    if (!body || vessel.name.empty() || ByExactName(vessel.name.c_str())) return nullptr;
    Record* r = NewRecord(vessel.name, vessel.cls, body, static_cast<UINT>(std::max(vessel.ports, 0)));
    r->status.position = vessel.pos;
    r->status.velocity = vessel.vel;
    r->status.orientation = vessel.ori;
    r->status.angularVelocity = vessel.avel;
    r->status.referenceBody = body;
    if (vessel.landed) Rest(r);
    return r;
}

// A handle whose record exists but is no longer alive counts as null, so each control below
// ignores it.
static Record* Alive(OBJHANDLE h) {
    Record* r = AnyRecord(h);
    return r && r->alive ? r : nullptr;
}

void SetFocus(OBJHANDLE vessel) {
    if (Record* r = Alive(vessel)) ChangeFocus(r);
}

void SetThrust(OBJHANDLE vessel, THGROUP_TYPE group, double level) {
    Record* r = Alive(vessel);
    // An out-of-range group is ignored and the level is clamped to 0..1, e.g. 1.4 becomes 1.0.
    if (!r || group < 0 || group >= THGROUP_COUNT) return;
    r->thrust[group] = std::clamp(level, 0.0, 1.0);
}

// Both handles go through Alive, so Link is handed null for a dead or unknown vessel.
bool Dock(OBJHANDLE a, UINT portA, OBJHANDLE b, UINT portB) { return Link(Alive(a), portA, Alive(b), portB); }

bool Undock(OBJHANDLE vessel, UINT port) {
    Record* r = Alive(vessel);
    return r && Unlink(r, port, true);
}

void SetLanded(OBJHANDLE vessel, bool landed) {
    Record* r = Alive(vessel);
    if (!r) return;
    if (landed)
        Rest(r);
    else
        r->landed = false;
}

void SetStatus(OBJHANDLE vessel, const VESSELSTATUS& status) {
    Record* r = Alive(vessel);
    if (!r) return;
    ApplyStatus(r, status);
    // Bit 0 of flightStatus chooses landed or flying, as oapiCreateVessel reads it.
    if (status.flightStatus & 1)
        Rest(r);
    else
        r->landed = false;
}

// Reads records that are no longer alive too, through AnyRecord; an unknown handle yields a
// value-initialised status.
VESSELSTATUS Status(OBJHANDLE vessel) {
    VESSELSTATUS s{};
    if (Record* r = AnyRecord(vessel)) FillStatus(r, s);
    return s;
}

std::vector<std::string> VesselNames() {
    std::vector<std::string> names;
    for (Record* r : W().vessels) names.push_back(r->name);
    return names;
}

const std::vector<std::string>& Errors() { return W().errors; }
const std::vector<std::string>& Events() { return W().events; }
const std::vector<std::string>& HostLog() { return W().log; }

void ClearRecords() {
    W().errors.clear();
    W().events.clear();
    W().log.clear();
}

}  // namespace sim
