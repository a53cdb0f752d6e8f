// core/state.cpp — the module-wide state, the tracked-vessel guard and console output through consoleMfd.
#include "core/state.h"

#include <stdarg.h>
#include <stdio.h>

#include "mfd/flotilla_mfd.h"

namespace flotilla {

int modeId = 0;
char bannerText[512] = "";
char nickname[kNameLength + 1] = "StupidUser";
bool serverMode = false;
bool connected = false;
bool orbiterJoined = false;
bool telemetryJoined = false;
VESSEL* trackedVessel = nullptr;
OBJHANDLE trackedHandle = nullptr;
FlotillaMFD* consoleMfd = nullptr;
bool forceUpdate = false;
double forceUpdateStamp = -3.0;
double lastTelemetrySend = 0.0;
double thrustSendStamp = 0.0, pollStamp = 0.0, joinStamp = 0.0, pingStamp = 0.0, reconnectStamp = 0.0;
char serverHost[256] = "localhost";
int serverPort = kDefaultServerPort;

// The host may delete the tracked vessel at any time (a remote copy the user tracks is re-created by the
// receiver); from then on the module behaves as if no vessel were tracked.
VESSEL* TrackedVessel() {
    if (!trackedVessel) return nullptr;
    if (!trackedHandle || !oapiIsVessel(trackedHandle)) {
        trackedVessel = nullptr;
        trackedHandle = nullptr;
    }
    return trackedVessel;
}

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

}  // namespace

void SetTrackedVessel(VESSEL* vessel) {
    trackedHandle = HandleOf(vessel);
    // A vessel the host does not list is no vessel to track.
    trackedVessel = trackedHandle ? vessel : nullptr;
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

}  // namespace flotilla
