// telemetry/receiver.cpp — HandleTelemetry: creates, moves, re-creates and undocks the copies of other users'
// vessels from their texts on the telemetry channel, and answers polls.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "telemetry/advance.h"
#include "telemetry/bodies.h"
#include "telemetry/copies.h"
#include "telemetry/format.h"
#include "telemetry/greeting.h"
#include "telemetry/held_states.h"
#include "telemetry/internal.h"
#include "telemetry/sender_names.h"
#include "telemetry/state_limits.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

constexpr double kReferenceLimit = 49999.0;  // m: a worse-placed reference is not used
constexpr double kLossLimit = 120000.0;      // m: a worse-placed copy is forced to the absolute state
constexpr double kKilometres = 0.001;

// The sender whose next absolute state message is applied in any case; empty when none.
char forceAbsoluteNick[kNameLength + 1];

bool Same(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

VESSEL* VesselNamed(const char* name) {
    OBJHANDLE h = oapiGetVesselByName(name);
    return h ? oapiGetVesselInterface(h) : nullptr;
}

void Undock(const char* text, const char* sender) {
    char name[kUndockNameLength + 1];
    if (!ParseUndockNotice(text, name) || strcmp(name, nickname) != 0) return;
    // Only a copy of ours is released: a peer named like a station docked to us must not undock us from it.
    if (!IsCopyWeMade(sender)) return;
    OBJHANDLE copy = oapiGetVesselByName(sender);
    VESSEL* tracked = TrackedVessel();
    if (!copy || !tracked) return;
    for (UINT port = 0; port < tracked->DockCount(); ++port) {
        if (tracked->GetDockStatus(tracked->GetDockHandle(port)) == copy) {
            tracked->Undock(port, nullptr);
            return;
        }
    }
}

// Puts the working state into the frame of the message: a body, or the local copy of the reference vessel,
// whose state is left in rs; false when a relative message has no reference vessel here. The frame's body is
// null when there is no body to place the state against.
bool PlaceInFrame(const StateMessage& m, VESSELSTATUS& ws, VESSELSTATUS& rs) {
    if (!m.relative) {
        ws.referenceBody = CelestialBodyNamed(m.first);
        return true;
    }
    VESSEL* reference = Same(m.first, nickname) ? TrackedVessel() : VesselNamed(m.first);
    if (!reference) {
        ws.referenceBody = CelestialBodyNamed("Sun");
        return false;
    }
    reference->GetStatus(rs);
    ws.referenceBody = rs.referenceBody;
    ws.position.x += rs.position.x;
    ws.position.y += rs.position.y;
    ws.position.z += rs.position.z;
    ws.velocity.x += rs.velocity.x;
    ws.velocity.y += rs.velocity.y;
    ws.velocity.z += rs.velocity.z;
    return true;
}

// A sender without a record and without a vessel of its name: the first state message we see from it. It is
// taken even inside our skip window, since nothing would ask for it again: skipped, that user's copy would
// wait for its owner's next regular send, and in a crowd that starts together, one period per user.
// FLOTILLA_SKIP_FIRST_CONTACTS builds the earlier rule (every state message waits out the window); only a
// test plug-in that plays the hosts of earlier releases is built with it.
bool IsFirstContact(const char* sender) {
#ifdef FLOTILLA_SKIP_FIRST_CONTACTS
    (void)sender;
    return false;
#else
    return !IsRemoteVessel(sender) && !oapiGetVesselByName(sender);
#endif
}

// A vessel named like a sender without a record (a scenario vessel, say) gives way to a fresh copy.
void ReplaceStaleCopy(const char* sender, char* className, const VESSELSTATUS& ws) {
    if (IsRemoteVessel(sender)) return;
    OBJHANDLE stale = oapiGetVesselByName(sender);
    if (!stale) return;
    try {
        AddRemoteVessel(sender, nullptr, ws);
        DeleteAndRecreate(stale, sender, className, ws);
    } catch (...) {
    }
}

// A copy the host refused to create was reported once; its messages are then not "Parsed".
void ApplyAbsolute(const StateMessage& m, const char* sender, char* className, const VESSELSTATUS& ws) {
    OBJHANDLE h = oapiGetVesselByName(sender);
    VESSEL* copy = h ? oapiGetVesselInterface(h) : nullptr;
    if (UpdatePendingCopy(sender, ws)) {
        // Its old vessel goes at the end of this frame; the new one is made from this state.
    } else if (!copy) {
        if (!AddRemoteVessel(sender, className, ws)) return;
    } else if (copy->GroundContact()) {
        // Resting on the ground, a copy is not moved but made anew; the tracked vessel may be this one, and
        // TrackedVessel() notices that it is gone.
        DeleteAndRecreate(h, sender, className, ws);
    } else {
        copy->DefSetState(&ws);
    }
    Say(kDarkBlue, "Parsed: %.5s > %.5s", sender, m.first);
}

void ApplyRelative(const StateMessage& m, const char* sender, char* className, const VESSELSTATUS& ws) {
    VESSEL* copy = VesselNamed(sender);
    if (UpdatePendingCopy(sender, ws)) {
        // made anew from this state once its old vessel has gone
    } else if (!copy) {
        if (!AddRemoteVessel(sender, className, ws)) return;
    } else {
        copy->DefSetState(&ws);
    }
    if (Same(m.first, nickname)) {
        VESSEL* tracked = TrackedVessel();
        double d = tracked ? DistanceToVessel(tracked->GetName(), ws) : -1.0;
        Say(kDarkGreen, "Parsed: %.5s > %.5s (%2.2lfkm)", sender, m.first, d * kKilometres);
    } else {
        Say(kDarkBlue, "Parsed: %.5s > %.5s (%2.2lfkm)", sender, m.first, DistanceToVessel(m.first, ws) * kKilometres);
    }
}

void HandleState(const char* text, const char* sender, VESSELSTATUS& ws) {
    static StateMessage m;  // large; the host calls on one thread only
    if (!ParseStateMessage(text, m)) return;  // damaged or oversized: nothing changes
    // A body word that names no celestial body (a vessel, say) is as damaged as a bad number.
    if (!m.relative && !CelestialBodyNamed(m.first)) return;
    PeerSpoke(sender);
    if (!CopyAllowed(sender)) return;
    // A user who left and came back is recorded again; its copy is moved at once, like a first contact's.
    bool returning = ReclaimLeftCopy(sender);
    ws.position = m.vectors.position;
    ws.velocity = m.vectors.velocity;
    ws.angularVelocity = m.vectors.angularVelocity;
    ws.orientation = m.vectors.orientation;
    ws.fuelLevel = ws.mainEngineLevel = ws.hoverEngineLevel = 0.0;
    ws.landingPort = ws.flightStatus = 0;

    if (SkipWindowOpen() && !returning && !IsFirstContact(sender)) {
        Say(kOlive, "Skipping telem from %s", sender);
        HoldState(sender, text);
        return;
    }
    DropHeldStates(sender);
    // Reference test: a relative message names its reference first; a badly placed one is not used.
    bool useReference = m.relative || m.hasReferenceTag;
    const char* reference = m.relative ? m.first : m.tagName;
    if (useReference && (!IsRemoteVessel(reference) || GetPositionError(reference) > kReferenceLimit))
        useReference = false;
    if (m.relative && !UsableReference(m.first, sender)) return;
    if (useReference && !UsableReference(reference, sender)) useReference = false;

    VESSELSTATUS rs;
    if (PlaceInFrame(m, ws, rs)) AdvanceByAge(m.stamp, sender, ws, m.relative ? &rs : nullptr);
    if (!ws.referenceBody) return;
    // Differences added to a far reference can walk a copy out of any limit: such a state is no place.
    if (!WithinPlacedLimits(ws)) return;
    char className[kClassNameLength + 1];
    memcpy(className, m.className, sizeof className);
    ReplaceStaleCopy(sender, className, ws);

    if (!m.relative) {
        double d = DistanceToVessel(sender, ws);
        SetPositionError(sender, d);
        Say(kDarkRed, "%.5s position error: %2.2lfkm", sender, d * kKilometres);
    }
    if (returning || !IsRemoteVessel(sender) || GetPositionError(sender) > kLossLimit)
        snprintf(forceAbsoluteNick, sizeof forceAbsoluteNick, "%s", sender);
    bool forced = Same(forceAbsoluteNick, sender);
    if (forced && m.relative) {
        Say(kOlive, "Ignored relative telem from %s", sender);
        return;
    }
    if (m.relative) {
        if (useReference) ApplyRelative(m, sender, className, ws);
        return;
    }
    // The relative message that follows a tagged absolute one moves the copy.
    if (useReference && !forced) return;
    if (forced) {
        RaiseForceUpdate("forceabsolute set");
        forceAbsoluteNick[0] = 0;
    }
    ApplyAbsolute(m, sender, className, ws);
}

}  // namespace

void ResetReceiver() { forceAbsoluteNick[0] = 0; }

double DistanceToVessel(const char* name, const VESSELSTATUS& state) {
    VESSEL* v = name ? VesselNamed(name) : nullptr;
    if (!v) return -1.0;
    VESSELSTATUS s;
    v->GetStatus(s);
    double dx = s.position.x - state.position.x;
    double dy = s.position.y - state.position.y;
    double dz = s.position.z - state.position.z;
    return sqrt(dx * dx + dy * dy + dz * dz);
}

void HandleTelemetry(const char* text, const char* sender) {
    // A copy is named after its sender: without a name there is nothing to create or move.
    if (!text || !sender || !sender[0]) return;
    VESSEL* tracked = TrackedVessel();
    if (!tracked) return;
    VESSELSTATUS ws;
    tracked->GetStatus(ws);
    // The local user's own record lets relative messages measured from our vessel pass the reference test.
    if (!IsRemoteVessel(nickname)) AddRemoteVessel(nickname, nullptr, ws);
    if (!SenderMayHaveCopy(sender, tracked)) return;

    switch (text[0]) {
    case '<':
        Undock(text, sender);
        return;
    case '*':
        if (IsPollRequest(text)) AnswerPoll(sender);
        return;
    case '!':
    case '?':
        HandleState(text, sender, ws);
        return;
    default:
        return;
    }
}

}  // namespace flotilla
