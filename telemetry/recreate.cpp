// telemetry/recreate.cpp — copies made anew once the vessel they replace is gone.
//
// The host deletes a vessel at the end of the frame, and until then its name is taken. A landed copy, or a
// stale vessel named like a new sender, is deleted to be made anew: the new copy is created in the first
// frame after the old vessel went, from the newest state received meanwhile.
#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "telemetry/format.h"
#include "telemetry/internal.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

struct PendingCopy {
    bool used;
    OBJHANDLE old;  // the vessel being deleted
    bool gone;      // the host announced its deletion: by the next frame its handle may name another vessel
    char name[kNameLength + 1];
    char className[kClassNameLength + 1];
    VESSELSTATUS state;
};

PendingCopy pendingCopies[kRemoteVessels];

PendingCopy* Find(const char* name) {
    for (PendingCopy& p : pendingCopies)
        if (p.used && strcmp(p.name, name) == 0) return &p;
    return nullptr;
}

}  // namespace

void ResetPendingCopies() {
    for (PendingCopy& p : pendingCopies) p.used = false;
}

void DeleteAndRecreate(OBJHANDLE old, const char* name, const char* className, const VESSELSTATUS& state) {
    if (!old || !name || !className) return;
    oapiDeleteVessel(old, nullptr);
    PendingCopy* p = Find(name);
    for (PendingCopy& free : pendingCopies) {
        if (p) break;
        if (!free.used) p = &free;
    }
    // More re-creations waiting than users: this one waits for its owner's next state instead.
    if (!p) return;
    p->used = true;
    p->old = old;
    p->gone = false;
    snprintf(p->name, sizeof p->name, "%s", name);
    snprintf(p->className, sizeof p->className, "%s", className);
    p->state = state;
}

bool UpdatePendingCopy(const char* name, const VESSELSTATUS& state) {
    PendingCopy* p = name ? Find(name) : nullptr;
    if (!p) return false;
    p->state = state;
    return true;
}

void PendingCopyGone(OBJHANDLE old) {
    for (PendingCopy& p : pendingCopies)
        if (p.used && p.old == old) p.gone = true;
}

void CreatePendingCopies() {
    for (PendingCopy& p : pendingCopies) {
        if (!p.used || (!p.gone && oapiIsVessel(p.old))) continue;  // not gone yet
        p.used = false;
        // Made meanwhile (a relative message finds no vessel and makes one): nothing left to do.
        if (oapiGetVesselByName(p.name)) continue;
        CreateRemoteCopy(p.name, p.className, p.state);
    }
}

}  // namespace flotilla
