// telemetry/remote_table.cpp — remoteVessels: the remote users whose vessels this module mirrors.
//
// Records are taken in index order. A name has at most one record: a peer whose copy the host will not create
// would otherwise take a new record with each of its messages until the table is full. A user who leaves the
// channel gives up its record, which keeps the name while no one else needs it: the user who comes back under
// that name finds its copy again.
#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "telemetry/class_resolve.h"
#include "telemetry/copies.h"
#include "telemetry/format.h"
#include "telemetry/internal.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

struct RemoteVessel {
    bool active;
    bool left;          // not in use: its user left, and the copy named here stays in the scene
    bool refusalShown;  // the host's refusal to create this copy is on the console already
    char name[kNameLength + 1];
    double positionError;  // metres; -1.0 when measured while no such vessel existed
};

RemoteVessel remoteVessels[kRemoteVessels];

// Classes whose missing file the page has said, so that each is said once; the oldest gives way when full.
constexpr int kMissingClasses = 20;
char missingClasses[kMissingClasses][kClassNameLength + 1];
int nextMissing = 0;

// A class found again is news when it goes missing once more.
void ClassFound(const char* cls) {
    for (char* m : missingClasses)
        if (strcmp(m, cls) == 0) m[0] = 0;
}

// True the first time a class is reported missing (since module or session start, or since it was found).
bool FirstMissing(const char* cls) {
    for (const char* m : missingClasses)
        if (m[0] && strcmp(m, cls) == 0) return false;
    snprintf(missingClasses[nextMissing], sizeof missingClasses[nextMissing], "%s", cls);
    nextMissing = (nextMissing + 1) % kMissingClasses;
    return true;
}

// Neither the class nor the fallback has a file: the host would end the program on the copy, so none is made.
void SayMissing(const char* name, const char* asked, const char* fallback) {
    if (!FirstMissing(asked)) return;
    if (strcmp(asked, fallback) == 0)
        Say(kOlive, "No copy of %s: no %s.cfg in config\\vessels\\ or config\\", name, asked);
    else
        Say(kOlive, "No copy of %s: no %.60s.cfg nor %s.cfg in config\\vessels\\ or config\\", name, asked, fallback);
}

RemoteVessel* Find(const char* name) {
    if (!name) return nullptr;
    for (RemoteVessel& r : remoteVessels)
        if (r.active && strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

RemoteVessel* FindLeft(const char* name) {
    for (RemoteVessel& r : remoteVessels)
        if (r.left && strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

// The record a new name takes: its own left one, else one never used, else the first that a user left.
RemoteVessel* FreeRecord(const char* name) {
    if (RemoteVessel* r = FindLeft(name)) return r;
    for (RemoteVessel& r : remoteVessels)
        if (!r.active && !r.left) return &r;
    for (RemoteVessel& r : remoteVessels)
        if (r.left) return &r;
    return nullptr;
}

}  // namespace

void ResetMissingClasses() {
    for (char* m : missingClasses) m[0] = 0;
    nextMissing = 0;
}

void ResetRemoteTable() {
    for (RemoteVessel& r : remoteVessels) {
        r.active = false;
        r.left = false;
        r.refusalShown = false;
        r.name[0] = 0;
        r.positionError = 0.0;
    }
}

bool IsRemoteVessel(const char* name) { return Find(name) != nullptr; }

bool CreateRemoteCopy(const char* name, char* className, const VESSELSTATUS& state) {
    if (!name || !className) return false;
    char asked[kClassNameLength + 1];
    snprintf(asked, sizeof asked, "%s", className);
    // The peer's every message tries again, so that a class file added during the run counts at once.
    if (!ResolveVesselClass(className)) {
        SayMissing(name, asked, className);
        return false;
    }
    if (strcmp(asked, className) == 0) ClassFound(asked);
    if (OBJHANDLE made = oapiCreateVessel(name, className, state)) {
        NoteCopyMade(name, made);
        if (RemoteVessel* r = Find(name)) r->refusalShown = false;  // a later refusal is news again
        return true;
    }
    // The host refused a class it has the file of (a name taken, say): said once per peer.
    RemoteVessel* r = Find(name);
    if (r && r->refusalShown) return false;
    if (r) r->refusalShown = true;
    Say(kOlive, "No copy of %s: host refused class %s", name, className);
    return false;
}

bool AddRemoteVessel(const char* name, char* className, const VESSELSTATUS& state) {
    if (!name) return false;
    // Recorded before the copy is made, so that a refusal is said once and the record remembers it.
    if (!Find(name)) {
        // A full table records nothing; the copy is still made.
        if (RemoteVessel* r = FreeRecord(name)) {
            r->active = true;
            r->left = false;
            r->refusalShown = false;
            r->positionError = 0.0;
            snprintf(r->name, sizeof r->name, "%s", name);
        }
    }
    return className ? CreateRemoteCopy(name, className, state) : true;
}

void SetPositionError(const char* name, double metres) {
    if (RemoteVessel* r = Find(name)) r->positionError = metres;
}

double GetPositionError(const char* name) {
    const RemoteVessel* r = Find(name);
    return r ? r->positionError : -1.0;
}

void ReleaseRemoteVessel(const char* name) {
    RemoteVessel* r = Find(name);
    if (!r) return;
    r->active = false;
    r->left = true;
}

bool ReclaimLeftCopy(const char* name) {
    RemoteVessel* r = name ? FindLeft(name) : nullptr;
    if (!r || Find(name)) return false;
    r->left = false;
    if (!oapiGetVesselByName(name)) return false;  // the copy is gone: a first contact like any other
    r->active = true;
    r->refusalShown = false;
    return true;
}

bool HasLeft(const char* name) { return name && FindLeft(name) != nullptr; }

const char* RemoteVesselName(int index) {
    if (index < 0 || index >= kRemoteVessels || !remoteVessels[index].active) return nullptr;
    return remoteVessels[index].name;
}

}  // namespace flotilla
