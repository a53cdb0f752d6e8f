// core/session.cpp — ending and starting host sessions: what is forgotten, and timers moved onto the new clock.
#include "core/session.h"

#include "core/state.h"
#include "irc/irc.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

double lastFrameClock = 0.0;  // the host clock at the last frame (or session start)
bool sessionEnded = false;    // a session has ended since the last start
bool greetWaiting = false;    // the new session's poll waits for its first send
double sessionStart = 0.0;    // the host clock when the session started

// Every stamp keeps its age: a timer set t seconds before the old session ended counts t seconds as passed.
void Rebase(double shift) {
    double* stamps[] = {&lastTelemetrySend, &thrustSendStamp, &pollStamp, &joinStamp,
                        &pingStamp,         &reconnectStamp,  &forceUpdateStamp};
    for (double* s : stamps) *s += shift;
}

}  // namespace

void EndSession() {
    ForgetTrackedVessel();
    forceUpdate = false;
    ResetSessionTelemetry();
    sessionEnded = true;
    greetWaiting = false;
}

void StartSession() {
    double now = oapiGetSysTime();
    Rebase(now - lastFrameClock);
    lastFrameClock = now;
    sessionStart = now;
    if (!sessionEnded) return;
    sessionEnded = false;
    // Far enough back that the regular send fires in the first frame that has a vessel to send.
    lastTelemetrySend = now - 1.0e6;
    greetWaiting = true;
}

void WatchSession() {
    double now = oapiGetSysTime();
    if (now < lastFrameClock) {
        EndSession();
        StartSession();
    }
    lastFrameClock = now;
    // After our own state: the others take it before our poll opens their skip windows.
    if (greetWaiting && connected && telemetryJoined && lastTelemetrySend >= sessionStart) {
        greetWaiting = false;
        RequestGlobalUpdate();
    }
}

void ResetSession() {
    lastFrameClock = sessionStart = oapiGetSysTime();
    sessionEnded = false;
    greetWaiting = false;
}

}  // namespace flotilla
