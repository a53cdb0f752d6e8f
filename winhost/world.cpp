// winhost/world.cpp — the test host's bodies, vessels and clock, and the host calls and VESSEL members on them.
#include <stdio.h>
#include <string.h>

#include "hostrules/rules.h"
#include "winhost/host.h"

namespace winhost {
namespace {

struct Body {
    char name[kNameSize];
    double mu;  // m^3/s^2
    bool star;
};

// The bodies a scene may be relative to. Handles point at these records.
Body bodies[] = {{"Earth", 3.986004418e14, false}, {"Moon", 4.9048695e12, false}, {"Sun", 1.32712440018e20, true}};

struct Dock {
    int vessel;  // index of the slot the port belongs to
};

struct Vessel {
    bool inUse;        // live: created and not deleted
    char name[kNameSize];
    char cls[kNameSize];
    VESSELSTATUS status;
    VESSEL* api;       // made on creation, freed with the vessel: a VESSEL* kept past that points to freed memory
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

// True when the installation holds config\vessels\<cls>.cfg or config\<cls>.cfg (Windows ignores letter case).
bool ClassFileExists(const char* cls) {
    for (int which = 0; which < hostrules::kClassFolders; ++which) {
        char path[MAX_PATH];
        if (!hostrules::ClassFilePath(cls, which, '\\', path, sizeof path)) return false;
        DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    }
    return false;
}

// Removes a live vessel now: its interface object is freed and the focus moves on.
void Remove(Vessel& v, bool notify) {
    v.inUse = false;
    delete v.api;
    v.api = nullptr;
    if (notify) Note("host: deleted %s\n", v.name);  // the end of a session takes the whole world silently
    int index = static_cast<int>(&v - vessels);
    if (focus != index) return;
    int next = -1;
    for (int i = 0; i < vesselSlots && next < 0; ++i)
        if (vessels[i].inUse) next = i;
    focus = next;
    if (notify) FocusChanged(next >= 0 ? &vessels[next] : nullptr, &v);
}

hostrules::Deletions deletions;

void RemoveMarked(const void* handle, void*) {
    Vessel* v = Live(const_cast<void*>(handle));
    if (!v) return;
    VesselDeleted(v);  // the module hears of it while the vessel still exists
    if (v->inUse) Remove(*v, true);
}

void PrintVector(const char* key, const VECTOR3& v) { Say(",\"%s\":[%.17g,%.17g,%.17g]", key, v.x, v.y, v.z); }

}  // namespace

// Letter case is ignored, as the host finds names: of two names that differ only in case, the first wins.
OBJHANDLE FindVessel(const char* name) {
    for (int i = 0; i < vesselSlots; ++i)
        if (vessels[i].inUse && hostrules::SameName(vessels[i].name, name)) return &vessels[i];
    return nullptr;
}

static bool NameTaken(const char* name) {
    for (int i = 0; i < vesselSlots; ++i)
        if (vessels[i].inUse && strcmp(vessels[i].name, name) == 0) return true;
    return false;
}

OBJHANDLE AddVessel(const char* name, const char* cls, const VESSELSTATUS& status) {
    if (!name || !*name || !cls || NameTaken(name) || vesselSlots >= kMaxVessels) return nullptr;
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
    Vessel* v = Live(vessel);
    if (!v) return;
    int old = focus;
    focus = static_cast<int>(v - vessels);
    if (old != focus) FocusChanged(v, old >= 0 ? &vessels[old] : nullptr);
}

void MarkDeletion(OBJHANDLE vessel) {
    Vessel* v = Live(vessel);
    if (v && !hostrules::MarkDeletion(deletions, v)) Remove(*v, true);  // a full table: gone at once
}

void RunDeletions() { hostrules::RunDeletions(deletions, &RemoveMarked, nullptr); }

// The session's world goes: every vessel, without opcDeleteVessel. Slots are not reused.
void DestroyVessels() {
    hostrules::ClearDeletions(deletions);
    for (int i = 0; i < vesselSlots; ++i)
        if (vessels[i].inUse) Remove(vessels[i], false);
    focus = -1;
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
        if (hostrules::SameName(b.name, name)) return &b;
    return FindVessel(name);
}

int oapiGetObjectType(OBJHANDLE h) {
    if (Body* b = BodyOf(h)) return hostrules::BodyType(b->star);
    return Live(h) ? OBJTP_VESSEL : OBJTP_INVALID;
}

double oapiGetMass(OBJHANDLE h) {
    if (Body* b = BodyOf(h)) return hostrules::BodyMass(b->mu);
    return Live(h) ? 1.0e4 : 0.0;
}

void oapiGetObjectName(OBJHANDLE h, char* name, int n) {
    if (!name || n <= 0) return;
    Body* b = BodyOf(h);
    Vessel* v = Live(h);
    snprintf(name, static_cast<size_t>(n), "%s", b ? b->name : v ? v->name : "");
}

// Like the simulator: a class without its configuration file ends the whole program; a name must be free.
OBJHANDLE oapiCreateVessel(const char* name, const char* classname, const VESSELSTATUS& status) {
    if (!classname || !ClassFileExists(classname)) {
        Note("host: %s vessel class not found: %s\n", hostrules::kTerminating, classname ? classname : "(null)");
        ExitProcess(hostrules::kTerminateExitCode);
    }
    OBJHANDLE h = AddVessel(name, classname, status);
    if (h) Note("host: created %s (%s)\n", name, classname);
    return h;
}

// The vessel goes at the end of the frame (the next one, between frames), after opcDeleteVessel.
bool oapiDeleteVessel(OBJHANDLE h, OBJHANDLE) {
    if (!Live(h)) return false;
    MarkDeletion(h);
    return true;
}
