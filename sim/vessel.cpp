// sim/vessel.cpp — the host's VESSEL interface: every method checks that its vessel still exists.
#include "sim/world.h"

using namespace sim::detail;

namespace {

// The value wraps to the largest UINT, so it can never equal a port index below portCount.
constexpr UINT kAllDocks = static_cast<UINT>(-1);  // Undock: every port

// A live record, or null after recording the misuse of a deleted or unknown vessel.
Record* Self(OBJHANDLE h) { return Live(h, "call"); }

// Matches by address, first among this vessel's ports and then among every live vessel's, so a
// handle to another vessel's port still resolves; deleted vessels are off that list, so their
// ports' handles give null.
Port* FindPort(const Record* self, DOCKHANDLE dock) {
    if (!dock) return nullptr;
    for (UINT i = 0; i < self->portCount; ++i)
        if (&self->ports[i] == dock) return &self->ports[i];
    for (Record* r : W().vessels)
        for (UINT i = 0; i < r->portCount; ++i)
            if (&r->ports[i] == dock) return &r->ports[i];
    return nullptr;
}

}  // namespace

VESSEL::VESSEL(OBJHANDLE h) : hVessel(h) {}

OBJHANDLE VESSEL::GetHandle() const {
    Self(hVessel);
    return hVessel;
}

// The host hands out its own buffers as char*; callers only read them.
char* VESSEL::GetName() const {
    // Returned only for handles of no record; a deleted vessel still gives its last name because
    // AnyRecord also finds dead records, after Self has recorded the call.
    static char none[1] = "";
    Self(hVessel);
    Record* r = AnyRecord(hVessel);
    return r ? r->name.data() : none;
}

char* VESSEL::GetClassNameA() const {
    static char none[1] = "";
    Self(hVessel);
    Record* r = AnyRecord(hVessel);
    return r ? r->cls.data() : none;
}

void VESSEL::GetStatus(VESSELSTATUS& status) const {
    if (Record* r = Self(hVessel))
        FillStatus(r, status);
    else if (Record* dead = AnyRecord(hVessel))
        FillStatus(dead, status);  // the last state, so a caller never reads garbage
    else
        status = VESSELSTATUS{};
}

// Clearing landed makes GroundContact false; unlike sim::SetStatus this records a "state NAME"
// event, and a null status is ignored only after the liveness check has recorded any misuse.
void VESSEL::DefSetState(const VESSELSTATUS* status) const {
    Record* r = Self(hVessel);
    if (!r || !status) return;
    ApplyStatus(r, *status);
    r->landed = false;
    Event("state " + r->name);
}

bool VESSEL::GroundContact() const {
    Record* r = Self(hVessel);
    return r && r->landed;
}

double VESSEL::GetThrusterGroupLevel(THGROUP_TYPE group) const {
    Record* r = Self(hVessel);
    if (!r || group < 0 || group >= THGROUP_COUNT) return 0.0;
    return r->thrust[group];
}

UINT VESSEL::DockCount() const {
    Record* r = Self(hVessel);
    return r ? r->portCount : 0;
}

// 1 for an occupied port; 0 for a free or out-of-range port or a deleted vessel.
UINT VESSEL::DockingStatus(UINT port) const {
    Record* r = Self(hVessel);
    return r && port < r->portCount && r->ports[port].partner ? 1 : 0;
}

DOCKHANDLE VESSEL::GetDockHandle(UINT port) const {
    Record* r = Self(hVessel);
    return r && port < r->portCount ? &r->ports[port] : nullptr;
}

OBJHANDLE VESSEL::GetDockStatus(DOCKHANDLE dock) const {
    Record* r = Self(hVessel);
    if (!r) return nullptr;
    Port* p = FindPort(r, dock);
    return p ? p->partner : nullptr;
}

bool VESSEL::Undock(UINT port, const OBJHANDLE exclude) const {
    Record* r = Self(hVessel);
    if (!r) return false;
    if (port != kAllDocks) {
        // A single port is refused when out of range or docked to exclude; Unlink with record set
        // adds the "undock NAME PORT" event.
        if (port >= r->portCount || (exclude && r->ports[port].partner == exclude)) return false;
        return Unlink(r, port, true);
    }
    bool any = false;
    for (UINT i = 0; i < r->portCount; ++i)
        if (!(exclude && r->ports[i].partner == exclude)) any = Unlink(r, i, true) || any;
    return any;
}
