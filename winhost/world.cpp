// winhost/world.cpp — the test host's bodies, vessels and clock, and the host calls and VESSEL members on them.
#include <stdio.h>
#include <string.h>

#include "winhost/host.h"

namespace winhost {
namespace {

struct Body {
    char name[kNameSize];
    double mass;  // kg
};

// The two bodies a scene may be relative to. Handles point at these records.
Body bodies[] = {{"Earth", 5.9722e24}, {"Moon", 7.346e22}};

struct Dock {
    int vessel;  // index of the slot the port belongs to
};

struct Vessel {
    bool inUse;        // live: created and not deleted
    char name[kNameSize];
    char cls[kNameSize];
    VESSELSTATUS status;
    VESSEL* api;       // made on creation, kept after deletion: the module may still hold the pointer
    Dock dock;         // one docking port, never occupied
};

Vessel vessels[kMaxVessels];
int vesselSlots = 0;   // slots taken so far, live or deleted
int focus = -1;

Vessel* Live(OBJHANDLE h) {
    for (int i = 0; i < vesselSlots; ++i)
        if (h == &vessels[i] && vessels[i].inUse) return &vessels[i];
    return nullptr;
}

Body* BodyOf(OBJHANDLE h) {
    for (Body& b : bodies)
        if (h == &b) return &b;
    return nullptr;
}

Vessel* Self(OBJHANDLE h) { return static_cast<Vessel*>(h); }

// True when the installation holds config\<cls>.cfg (letter case does not matter on Windows).
bool ClassFileExists(const char* cls) {
    char path[MAX_PATH];
    int n = snprintf(path, sizeof path, "config\\%s.cfg", cls);
    if (n <= 0 || n >= static_cast<int>(sizeof path)) return false;
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void PrintVector(const char* key, const VECTOR3& v) { Say(",\"%s\":[%.17g,%.17g,%.17g]", key, v.x, v.y, v.z); }

}  // namespace

OBJHANDLE FindVessel(const char* name) {
    for (int i = 0; i < vesselSlots; ++i)
        if (vessels[i].inUse && strcmp(vessels[i].name, name) == 0) return &vessels[i];
    return nullptr;
}

OBJHANDLE AddVessel(const char* name, const char* cls, const VESSELSTATUS& status) {
    if (!name || !*name || !cls || FindVessel(name) || vesselSlots >= kMaxVessels) return nullptr;
    if (strlen(name) >= kNameSize || strlen(cls) >= kNameSize) return nullptr;
    Vessel& v = vessels[vesselSlots];
    memset(&v, 0, sizeof v);
    strcpy(v.name, name);
    strcpy(v.cls, cls);
    v.status = status;
    if (!BodyOf(v.status.referenceBody)) v.status.referenceBody = &bodies[0];
    v.dock.vessel = vesselSlots;
    v.api = new VESSEL(&v);
    v.inUse = true;
    if (focus < 0) focus = vesselSlots;
    ++vesselSlots;
    return &v;
}

void SetFocus(OBJHANDLE vessel) {
    for (int i = 0; i < vesselSlots; ++i)
        if (vessel == &vessels[i]) focus = i;
}

void PrintState() {
    for (int i = 0; i < vesselSlots; ++i) {
        const Vessel& v = vessels[i];
        if (!v.inUse) continue;
        Body* body = BodyOf(v.status.referenceBody);
        Say("{\"name\":\"%s\",\"class\":\"%s\",\"body\":\"%s\"", v.name, v.cls, body ? body->name : "");
        PrintVector("pos", v.status.position);
        PrintVector("vel", v.status.velocity);
        PrintVector("avel", v.status.angularVelocity);
        PrintVector("ori", v.status.orientation);
        Say(",\"landed\":false,\"docked\":[null]}\n");
    }
    Say("end of state\n");
}

}  // namespace winhost

using namespace winhost;

// ---- VESSEL -----------------------------------------------------------------------------------------------
VESSEL::VESSEL(OBJHANDLE h) : hVessel(h) {}
OBJHANDLE VESSEL::GetHandle() const { return hVessel; }
char* VESSEL::GetName() const { return Self(hVessel)->name; }
char* VESSEL::GetClassNameA() const { return Self(hVessel)->cls; }
void VESSEL::GetStatus(VESSELSTATUS& status) const { status = Self(hVessel)->status; }

void VESSEL::DefSetState(const VESSELSTATUS* status) const {
    if (!status) return;
    Vessel* v = Self(hVessel);
    OBJHANDLE keep = v->status.referenceBody;
    v->status = *status;
    if (!BodyOf(v->status.referenceBody)) v->status.referenceBody = keep;
}

bool VESSEL::GroundContact() const { return false; }
double VESSEL::GetThrusterGroupLevel(THGROUP_TYPE) const { return 0.0; }
UINT VESSEL::DockCount() const { return 1; }
UINT VESSEL::DockingStatus(UINT) const { return 0; }
DOCKHANDLE VESSEL::GetDockHandle(UINT port) const { return port == 0 ? &Self(hVessel)->dock : nullptr; }
OBJHANDLE VESSEL::GetDockStatus(DOCKHANDLE) const { return nullptr; }
bool VESSEL::Undock(UINT, const OBJHANDLE) const { return false; }

// ---- host calls on vessels and bodies ---------------------------------------------------------------------
VESSEL* oapiGetFocusInterface() { return focus >= 0 && vessels[focus].inUse ? vessels[focus].api : nullptr; }

DWORD oapiGetVesselCount() {
    DWORD n = 0;
    for (int i = 0; i < vesselSlots; ++i) n += vessels[i].inUse;
    return n;
}

OBJHANDLE oapiGetVesselByIndex(int index) {
    for (int i = 0; i < vesselSlots; ++i)
        if (vessels[i].inUse && index-- == 0) return &vessels[i];
    return nullptr;
}

OBJHANDLE oapiGetVesselByName(char* name) { return name ? FindVessel(name) : nullptr; }

VESSEL* oapiGetVesselInterface(OBJHANDLE h) {
    Vessel* v = Live(h);
    return v ? v->api : nullptr;
}

bool oapiIsVessel(OBJHANDLE h) { return Live(h) != nullptr; }

OBJHANDLE oapiGetObjectByName(char* name) {
    if (!name) return nullptr;
    for (Body& b : bodies)
        if (strcmp(b.name, name) == 0) return &b;
    return FindVessel(name);
}

int oapiGetObjectType(OBJHANDLE h) {
    if (BodyOf(h)) return OBJTP_PLANET;
    return Live(h) ? OBJTP_VESSEL : OBJTP_INVALID;
}

double oapiGetMass(OBJHANDLE h) {
    if (Body* b = BodyOf(h)) return b->mass;
    return Live(h) ? 1.0e4 : 0.0;
}

void oapiGetObjectName(OBJHANDLE h, char* name, int n) {
    if (!name || n <= 0) return;
    Body* b = BodyOf(h);
    Vessel* v = Live(h);
    snprintf(name, static_cast<size_t>(n), "%s", b ? b->name : v ? v->name : "");
}

// Like the simulator: a class needs its configuration file, a name must be free.
OBJHANDLE oapiCreateVessel(const char* name, const char* classname, const VESSELSTATUS& status) {
    if (!classname || !ClassFileExists(classname)) {
        Note("host: no class file for '%s'\n", classname ? classname : "(null)");
        return nullptr;
    }
    OBJHANDLE h = AddVessel(name, classname, status);
    if (h) Note("host: created %s (%s)\n", name, classname);
    return h;
}

bool oapiDeleteVessel(OBJHANDLE h, OBJHANDLE) {
    Vessel* v = Live(h);
    if (!v) return false;
    v->inUse = false;
    Note("host: deleted %s\n", v->name);
    return true;
}

double oapiGetSysTime() { return RealSeconds(); }
