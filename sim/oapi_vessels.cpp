// sim/oapi_vessels.cpp — the host's vessel and object calls: lookup, focus, creation and deletion.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostrules/rules.h"
#include "sim/world.h"

using namespace sim::detail;

namespace {
constexpr UINT kCreatedPorts = 1;  // vessels created at run time carry one docking port
constexpr double kVesselMass = 1.0e4;  // kg, every vessel alike

// The real host shows a critical error and ends the whole program when a class has no file.
[[noreturn]] void Terminate(const char* classname) {
    Log(std::string(hostrules::kTerminating) + " vessel class not found: " + (classname ? classname : "(null)"));
    std::fflush(nullptr);
    std::_Exit(hostrules::kTerminateExitCode);
}
}

VESSEL* oapiGetFocusInterface() {
    Record* f = W().focus;
    return f ? f->iface.get() : nullptr;
}

DWORD oapiGetVesselCount() { return static_cast<DWORD>(W().vessels.size()); }

OBJHANDLE oapiGetVesselByIndex(int index) {
    const World& w = W();
    if (index < 0 || static_cast<size_t>(index) >= w.vessels.size()) return nullptr;
    return w.vessels[static_cast<size_t>(index)];
}

OBJHANDLE oapiGetVesselByName(char* name) { return ByName(name); }

VESSEL* oapiGetVesselInterface(OBJHANDLE hVessel) {
    if (!hVessel) return nullptr;
    Record* r = Live(hVessel, "oapiGetVesselInterface");
    return r ? r->iface.get() : nullptr;
}

bool oapiIsVessel(OBJHANDLE hVessel) {
    Record* r = AnyRecord(hVessel);
    return r && r->alive;
}

OBJHANDLE oapiGetObjectByName(char* name) {
    if (Body* b = BodyByName(name)) return b;
    return ByName(name);
}

int oapiGetObjectType(OBJHANDLE hObj) {
    if (Body* b = FindBody(hObj)) return hostrules::BodyType(std::strcmp(b->name, "Sun") == 0);
    Record* r = AnyRecord(hObj);
    return r && r->alive ? OBJTP_VESSEL : OBJTP_INVALID;
}

double oapiGetMass(OBJHANDLE hObj) {
    if (Body* b = FindBody(hObj)) return hostrules::BodyMass(b->mu);
    Record* r = AnyRecord(hObj);
    return r && r->alive ? kVesselMass : 0.0;
}

void oapiGetObjectName(OBJHANDLE hObj, char* name, int n) {
    if (!name || n <= 0) return;
    name[0] = '\0';
    const char* text = nullptr;
    if (Body* b = FindBody(hObj))
        text = b->name;
    else if (Record* r = Live(hObj, "oapiGetObjectName"))
        text = r->name.c_str();
    if (!text) return;
    std::strncpy(name, text, static_cast<size_t>(n - 1));
    name[n - 1] = '\0';
}

OBJHANDLE oapiCreateVessel(const char* name, const char* classname, const VESSELSTATUS& status) {
    if (!name || !*name) {
        Error("invalid vessel name");
        return nullptr;
    }
    if (ByExactName(name)) {
        Error(std::string("vessel name taken: ") + name);
        return nullptr;
    }
    if (!classname || !ClassFileExists(classname)) Terminate(classname);
    Record* r = NewRecord(name, classname, BodyByName("Earth"), kCreatedPorts);
    ApplyStatus(r, status);
    if (status.flightStatus & 1) Rest(r);
    Event(std::string("create ") + name + " " + classname);
    return r;
}

// The vessel goes at the end of the frame (the next one, between frames), after opcDeleteVessel.
bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE hAlternativeCameraTarget) {
    Record* r = Live(hVessel, "oapiDeleteVessel");
    if (!r) return false;
    if (!hostrules::MarkDeletion(W().deletions, r)) {
        Event("delete " + r->name);  // a full table: gone at once
        DeleteRecord(r, true);
    }
    return true;
}
