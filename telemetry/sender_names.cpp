// telemetry/sender_names.cpp — nicknames that may not stand for a copy: bodies and the user's own vessels.
#include "telemetry/sender_names.h"

#include "core/state.h"
#include "telemetry/copies.h"

namespace flotilla {

namespace {

bool NamesBody(const char* sender) {
    OBJHANDLE object = oapiGetObjectByName(sender);
    int type = object ? oapiGetObjectType(object) : OBJTP_INVALID;
    return type == OBJTP_CBODY || type == OBJTP_STAR || type == OBJTP_PLANET;
}

bool DockedTo(VESSEL* tracked, OBJHANDLE vessel) {
    for (UINT port = 0; port < tracked->DockCount(); ++port)
        if (tracked->GetDockStatus(tracked->GetDockHandle(port)) == vessel) return true;
    return false;
}

// The vessel's own handle, as its name finds it (the module imports no handle getter of VESSEL).
bool Is(OBJHANDLE vessel, VESSEL* v) {
    const char* name = v ? v->GetName() : nullptr;
    return name && oapiGetVesselByName(name) == vessel;
}

// The host finds vessels by name without regard to letter case, and so does this test.
bool NamesOwnVessel(const char* sender, VESSEL* tracked) {
    OBJHANDLE vessel = oapiGetVesselByName(sender);
    if (!vessel || IsCopyWeMade(sender)) return false;
    return Is(vessel, tracked) || Is(vessel, oapiGetFocusInterface()) || DockedTo(tracked, vessel);
}

}  // namespace

bool SenderMayHaveCopy(const char* sender, VESSEL* tracked) {
    if (NamesBody(sender)) {
        SayNoCopyOnce(sender, "named like a celestial body");
        return false;
    }
    if (NamesOwnVessel(sender, tracked)) {
        SayNoCopyOnce(sender, "named like a vessel of ours");
        return false;
    }
    return true;
}

}  // namespace flotilla
