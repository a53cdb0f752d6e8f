// core/state.cpp — the module-wide state, the tracked-vessel guard and console output through consoleMfd.
#include "core/state.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "mfd/console.h"
#include "mfd/flotilla_mfd.h"
#include "telemetry/telemetry.h"

namespace flotilla {

int modeId = 0;
char bannerText[512] = "";
char nickname[kNameLength + 1] = "StupidUser";
bool serverMode = false;
bool connected = false;
bool orbiterJoined = false;
bool telemetryJoined = false;
OBJHANDLE trackedHandle = nullptr;
FlotillaMFD* consoleMfd = nullptr;
bool forceUpdate = false;
double forceUpdateStamp = -3.0;
double lastTelemetrySend = 0.0;
double thrustSendStamp = 0.0, pollStamp = 0.0, joinStamp = 0.0, pingStamp = 0.0, reconnectStamp = 0.0;
char serverHost[256] = "localhost";
int serverPort = kDefaultServerPort;

namespace {

// The handle of the vessel whose interface this is, or null. Looked up through the vessel list: the host's
// VESSEL::GetHandle cannot be imported.
OBJHANDLE HandleOf(const VESSEL* vessel) {
    if (!vessel) return nullptr;
    DWORD count = oapiGetVesselCount();
    for (DWORD i = 0; i < count; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (h && oapiGetVesselInterface(h) == vessel) return h;
    }
    return nullptr;
}

// Once a tracked vessel is lost (deleted, or its session ended), the focus vessel is tracked instead.
bool followFocus = false;
// A vessel the host has announced it will delete at the end of this frame: never tracked again.
OBJHANDLE dying = nullptr;
// The tracked vessel's name (a host's vessel names may be longer than nicknames): a handle the host has since
// given to another vessel does not name ours.
constexpr int kVesselNameStore = 256;
char trackedName[kVesselNameStore] = "";
// The lost vessel's name, for the one console line that says so; empty when there is nothing to say.
char lostName[kVesselNameStore] = "";

void CopyName(char* to, const VESSEL* v) {
    const char* name = v ? v->GetName() : nullptr;
    snprintf(to, kVesselNameStore, "%s", name ? name : "");
}

// The focus vessel, unless it is about to go or it is another user's copy (tracking a copy would send its
// owner's state as ours).
VESSEL* UsableFocus(OBJHANDLE* handle) {
    VESSEL* focus = oapiGetFocusInterface();
    OBJHANDLE h = HandleOf(focus);
    if (!h || h == dying) return nullptr;
    const char* name = focus->GetName();
    if (name && IsRemoteVessel(name)) return nullptr;
    *handle = h;
    return focus;
}

void Lose() {
    followFocus = true;
    trackedHandle = nullptr;
}

void SayLost(const VESSEL* now) {
    if (!lostName[0]) return;
    if (now)
        Say(kYellow, "%s is gone; tracking %s", lostName, now->GetName() ? now->GetName() : "");
    else
        Say(kYellow, "%s is gone; no vessel tracked", lostName);
    lostName[0] = 0;
}

}  // namespace

VESSEL* TrackedVessel() {
    if (trackedHandle && trackedHandle != dying && oapiIsVessel(trackedHandle)) {
        VESSEL* v = oapiGetVesselInterface(trackedHandle);
        const char* name = v ? v->GetName() : nullptr;
        if (name && strncmp(name, trackedName, kVesselNameStore - 1) == 0) return v;
    }
    if (trackedHandle) {
        // Deleted without notice, or announced: the same loss either way.
        if (!lostName[0]) snprintf(lostName, sizeof lostName, "%s", trackedName[0] ? trackedName : "The tracked vessel");
        Lose();
    }
    VESSEL* v = nullptr;
    if (followFocus) {
        OBJHANDLE h = nullptr;
        v = UsableFocus(&h);
        if (v) {
            trackedHandle = h;
            CopyName(trackedName, v);
        }
    }
    SayLost(v);
    return v;
}

void SetTrackedVessel(VESSEL* vessel) {
    // A vessel the host does not list is no vessel to track.
    trackedHandle = HandleOf(vessel);
    if (trackedHandle == dying) trackedHandle = nullptr;
    CopyName(trackedName, trackedHandle ? vessel : nullptr);
}

void VesselsSettled() { dying = nullptr; }

void ForgetVessel(OBJHANDLE vessel) {
    if (!vessel) return;
    dying = vessel;
    PendingCopyGone(vessel);
    if (vessel != trackedHandle) return;
    snprintf(lostName, sizeof lostName, "%s", trackedName[0] ? trackedName : "The tracked vessel");
    Lose();
}

void ForgetTrackedVessel() {
    if (trackedHandle) followFocus = true;
    trackedHandle = nullptr;
    dying = nullptr;
    lostName[0] = 0;
}

void ResetTracking() {
    trackedHandle = nullptr;
    trackedName[0] = 0;
    followFocus = false;
    dying = nullptr;
    lostName[0] = 0;
}

void Say(COLORREF colour, const char* format, ...) {
    if (!consoleMfd) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    consoleMfd->AddLine(text, colour);
}

void SayAtStart(COLORREF colour, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (consoleMfd) {
        consoleMfd->AddLine(text, colour);
        return;
    }
    SplitPieces(
        text, colour,
        [](void*, const char* piece, COLORREF c) {
            StorePiece(piece, c);
            LogPiece(piece);
        },
        nullptr);
}

}  // namespace flotilla
