// core/scheduler.cpp — the per-frame scheduler: every timer is a stamp and a period against a fresh clock reading.
#include "core/scheduler.h"

#include "core/session.h"
#include "core/state.h"
#include "irc/irc.h"
#include "mfd/flotilla_mfd.h"
#include "telemetry/greeting.h"
#include "telemetry/telemetry.h"

// Timers compare host times that are often exactly equal; x87 arithmetic, with its extra precision, decides
// some of those comparisons differently from SSE2 and 64-bit builds (a timer fired at equality).
#if (defined(_M_IX86) && (!defined(_M_IX86_FP) || _M_IX86_FP < 2)) || (defined(__i386__) && !defined(__SSE2_MATH__))
#error "32-bit x86 builds need SSE2 floating point (/arch:SSE2, or -msse2 -mfpmath=sse)"
#endif

namespace flotilla {
namespace {

constexpr double kThrustPeriod = 10.0;
constexpr double kPollPeriod = 0.11;
constexpr double kJoinPeriod = 1.5;
constexpr double kPingPeriod = 30.0;
constexpr double kServerModePeriod = 20.0;
constexpr double kRegularPeriod = 60.0;
constexpr double kForcedSendGap = 1.5;

// A timer fires when the clock is strictly past its stamp plus its period.
bool Fires(double stamp, double period) { return oapiGetSysTime() > stamp + period; }

void WatchThrust() {
    bool thrusting = IsThrusting();
    if (!forceUpdate) {
        if (thrusting) RaiseForceUpdate("thrusting");
        thrustSendStamp = oapiGetSysTime();
    } else if (!thrusting) {
        thrustSendStamp = oapiGetSysTime();
    }
    // The stamp only stands still while a forced update is pending and the thrust goes on.
    if (Fires(thrustSendStamp, kThrustPeriod)) {
        thrustSendStamp = oapiGetSysTime();
        SendTelemetry();
    }
}

void ConnectedSteps() {
    WatchThrust();
    if (Fires(pollStamp, kPollPeriod)) {
        PollSocket();
        pollStamp = oapiGetSysTime();
    }
    if (Fires(joinStamp, kJoinPeriod)) {
        joinStamp = oapiGetSysTime();
        // Joins wait for the server's welcome: before it they only earn "not registered" replies.
        if (!AwaitingWelcome() && (!orbiterJoined || !telemetryJoined)) JoinTelemetry();
        CheckDocking();
    }
    if (Fires(pingStamp, kPingPeriod)) {
        pingStamp = oapiGetSysTime();
        PingPeers();
    }
    // Only a successful send moves lastTelemetrySend, so this asks again every frame until one gets through.
    if (Fires(lastTelemetrySend, serverMode ? kServerModePeriod : kRegularPeriod)) SendTelemetry();
    if (forceUpdate && !IsThrusting() && Fires(lastTelemetrySend, kForcedSendGap)) {
        forceUpdate = false;
        SendTelemetry();
    }
}

void ReconnectCheck() {
    if (!Fires(reconnectStamp, kReconnectPeriod)) return;
    if (!connected) {
        orbiterJoined = false;
        telemetryJoined = false;
        if (FlotillaMFD* page = AnyOpenPage()) page->Connect();
    }
    reconnectStamp = oapiGetSysTime();
}

}  // namespace

void RunFrame() {
    // Vessels announced as deleted went at the end of the last frame; a new session moves every stamp.
    VesselsSettled();
    WatchSession();
    CreatePendingCopies();
    if (forceUpdate) forceUpdateStamp = oapiGetSysTime();
    SendWaitingPoll();
    CatchUpAfterSkipWindow();
    GreetSilentNewcomers();
    // connected is tested once: a step that drops the connection does not stop the later steps.
    if (connected) ConnectedSteps();
    ContinueConnect();
    ReconnectCheck();
}

}  // namespace flotilla
