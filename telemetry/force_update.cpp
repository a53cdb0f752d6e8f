// telemetry/force_update.cpp — forced updates, the poll request, undock notices and the docking watch.
#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "irc/irc.h"
#include "telemetry/format.h"
#include "telemetry/internal.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

constexpr double kSkipWindow = 3.0;  // s after the last frame with a pending forced update
constexpr int kDockSlots = 20;       // ports 20 and above are never watched
constexpr int kNoticeSize = 256;

struct DockSlot {
    bool used;
    char name[kNameLength + 1];  // vessel seen docked at this port when the docking was first noticed
};

// One record per port number, not per vessel: switching the tracked vessel does not empty them.
DockSlot dockSlots[kDockSlots];

// A poll key press that waits for our own skip window to close.
bool pollWaiting = false;

void SendPollRequest() {
    SendLine(kPollLine);
    Say(kYellow, "%s", "REQUESTING GLOBAL UPDATE");
}

// Name of what is docked at port, cut to 31 characters; empty when the host cannot name it.
void DockedName(VESSEL* vessel, UINT port, char* name, size_t size) {
    name[0] = 0;
    OBJHANDLE docked = vessel->GetDockStatus(vessel->GetDockHandle(port));
    VESSEL* other = docked ? oapiGetVesselInterface(docked) : nullptr;
    const char* text = other ? other->GetName() : nullptr;
    if (text) snprintf(name, size, "%s", text);
}

}  // namespace

void ResetDockSlots() {
    for (DockSlot& slot : dockSlots) {
        slot.used = false;
        slot.name[0] = 0;
    }
}

void ResetPoll() { pollWaiting = false; }

bool SkipWindowOpen() { return forceUpdate || oapiGetSysTime() < forceUpdateStamp + kSkipWindow; }

void RaiseForceUpdate(const char* reason) {
    forceUpdate = true;
    Say(kWhite, "Forceupdate: %s", reason ? reason : "");
}

// The answers to a poll are state messages: sent while our own skip window is open, every one of them would
// be skipped. So the request waits for the window to close (SendWaitingPoll); a second press adds nothing.
void RequestGlobalUpdate() {
    if (SkipWindowOpen()) {
        pollWaiting = true;
        return;
    }
    pollWaiting = false;
    SendPollRequest();
}

void SendWaitingPoll() {
    if (!pollWaiting || SkipWindowOpen()) return;
    pollWaiting = false;
    SendPollRequest();
}

void SendUndockNotice(const char* name) {
    char line[kNoticeSize];
    if (!name || !FormatUndockLine(line, sizeof line, name)) return;
    SendLine(line);
    Say(kYellow, "%s", "REQUESTING GLOBAL UPDATE");
}

void CheckDocking() {
    VESSEL* tracked = TrackedVessel();
    if (!tracked) return;
    // The port count is asked anew before every port.
    for (UINT port = 0; port < kDockSlots && port < tracked->DockCount(); ++port) {
        DockSlot& slot = dockSlots[port];
        bool docked = tracked->DockingStatus(port) != 0;
        if (docked && !slot.used) {
            slot.used = true;
            DockedName(tracked, port, slot.name, sizeof slot.name);
        } else if (!docked && slot.used) {
            slot.used = false;
            // A docking whose partner the host could not name has nobody to tell.
            if (slot.name[0]) SendUndockNotice(slot.name);
            slot.name[0] = 0;
        }
    }
}

}  // namespace flotilla
