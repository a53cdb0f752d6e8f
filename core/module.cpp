// core/module.cpp — the exported entry points: start-up, unload and the per-frame call, each only delegating.
#include <stdio.h>

#include "core/entry.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "core/state.h"
#include "irc/irc.h"
#include "mfd/console.h"
#include "mfd/flotilla_mfd.h"
#include "telemetry/advance.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

// The release, as git describe names it, passed in by the build; a build from sources without their history
// has none.
#ifndef FLOTILLA_VERSION
#define FLOTILLA_VERSION "unreleased"
#endif
constexpr const char* kCredit = "the Flotilla authors, version " FLOTILLA_VERSION;

MFDMODESPEC modeSpec;

void ResetState() {
    snprintf(nickname, sizeof nickname, "%s", "StupidUser");
    serverMode = connected = orbiterJoined = telemetryJoined = forceUpdate = false;
    forceUpdateStamp = -3.0;
    lastTelemetrySend = thrustSendStamp = pollStamp = joinStamp = pingStamp = reconnectStamp = 0.0;
    snprintf(serverHost, sizeof serverHost, "%s", kDefaultServerHost);
    serverPort = kDefaultServerPort;
}

void Start() {
    snprintf(bannerText, sizeof bannerText, "%s by %s Build %s %s.", kModeName, kCredit, __DATE__, __TIME__);
    SetTrackedVessel(nullptr);
    consoleMfd = nullptr;
    modeSpec.name = kModeName;
    modeSpec.key = kModeKey;
    modeSpec.msgproc = MsgProc;
    modeId = oapiRegisterMFDMode(modeSpec);
    ResetConsole();
    ResetState();
    ResetTelemetry();
    ResetIrc();
    // The log is emptied first, so that what reading the settings reports stays in it.
    ResetLog();
    ReadSettings();
}

void Stop() {
    oapiUnregisterMFDMode(modeId);
    SetTrackedVessel(nullptr);
    EndIrc();
}

}  // namespace
}  // namespace flotilla

// Nothing may escape into the host: every entry point swallows what the module throws.
DLLCLBK void opcDLLInit(HINSTANCE) {
    try {
        flotilla::Start();
    } catch (...) {
    }
}

DLLCLBK void opcDLLExit(HINSTANCE) {
    try {
        flotilla::Stop();
    } catch (...) {
    }
}

// Between pause and resume the host makes no per-frame calls: the network worker answers the server meanwhile.
DLLCLBK void opcPause(bool pause) {
    try {
        flotilla::PauseNetwork(pause);
    } catch (...) {
    }
}

// A host calls one of the two each frame, never both.
DLLCLBK void opcPreStep(double, double simdt, double) {
    try {
        // The states stand at the frame's start until the host's step after this call.
        flotilla::FrameBegins(simdt);
        flotilla::RunFrame();
    } catch (...) {
    }
    flotilla::FrameEnds();
}

DLLCLBK void opcTimestep(double simt, double simdt, double mjd) { opcPreStep(simt, simdt, mjd); }
