// telemetry/remote_table.cpp — remoteVessels: the remote users whose vessels this module mirrors.
//
// Records are taken in index order and never released; names need not be unique, and every lookup takes the
// lowest-indexed record of a name.
#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "telemetry/internal.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

struct RemoteVessel {
    bool active;
    char name[kNameLength + 1];
    double positionError;  // metres; -1.0 when measured while no such vessel existed
};

RemoteVessel remoteVessels[kRemoteVessels];

RemoteVessel* Find(const char* name) {
    if (!name) return nullptr;
    for (RemoteVessel& r : remoteVessels)
        if (r.active && strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

}  // namespace

void ResetRemoteTable() {
    for (RemoteVessel& r : remoteVessels) {
        r.active = false;
        r.name[0] = 0;
        r.positionError = 0.0;
    }
}

bool IsRemoteVessel(const char* name) { return Find(name) != nullptr; }

void AddRemoteVessel(const char* name, char* className, const VESSELSTATUS& state) {
    if (!name) return;
    if (className) {
        ResolveVesselClass(className);
        oapiCreateVessel(name, className, state);
    }
    for (RemoteVessel& r : remoteVessels) {
        if (r.active) continue;
        r.active = true;
        snprintf(r.name, sizeof r.name, "%s", name);
        return;
    }
    // A full table records nothing; a vessel created above stays in the simulation.
}

void SetPositionError(const char* name, double metres) {
    if (RemoteVessel* r = Find(name)) r->positionError = metres;
}

double GetPositionError(const char* name) {
    const RemoteVessel* r = Find(name);
    return r ? r->positionError : -1.0;
}

const char* RemoteVesselName(int index) {
    if (index < 0 || index >= kRemoteVessels || !remoteVessels[index].active) return nullptr;
    return remoteVessels[index].name;
}

}  // namespace flotilla
