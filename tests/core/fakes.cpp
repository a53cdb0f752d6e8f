// tests/core/fakes.cpp — recording stand-ins for the subsystems the scheduler and the page call.
//
// SendTelemetry keeps the two rules the scheduler depends on: it sends only while joined (moving
// lastTelemetrySend) and raises a forced update when asked within 1.5 s of the last send.
#include "fakes.h"

#include "core/state.h"
#include "irc/irc.h"
#include "mfd/flotilla_mfd.h"
#include "telemetry/advance.h"
#include "telemetry/greeting.h"
#include "telemetry/telemetry.h"

namespace fakes {

// Each noted operation is kept with the host clock at the time of the call; Of selects by prefix,
// so "SendTelemetry" matches all three of its outcome notes.
std::vector<Call> calls;
bool thrusting = false;
int connectResult = -1;
bool dropOnPoll = false;
bool raiseOnPoll = false;

// The defaults every test starts from: no calls, not thrusting, Connect failing with -1, and
// PollSocket neither dropping the connection nor raising a forced update.
void Reset() {
    calls.clear();
    thrusting = false;
    connectResult = -1;
    dropOnPoll = false;
    raiseOnPoll = false;
}

// rfind from position 0 can only match at the start, which makes this a prefix test.
std::vector<Call> Of(const std::string& what) {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.what.rfind(what, 0) == 0) out.push_back(c);
    return out;
}

static void Note(const std::string& what) { calls.push_back(Call{oapiGetSysTime(), what}); }

}  // namespace fakes

namespace flotilla {

// The page becomes consoleMfd whatever the result, so console lines still have a page after a
// failed attempt; only a result of 0 sets connected.
int Connect(FlotillaMFD* mfd) {
    consoleMfd = mfd;
    fakes::Note("Connect");
    if (fakes::connectResult == 0) connected = true;
    return fakes::connectResult;
}
// The stand-in server accepts the nickname at once.
bool Registered() { return connected; }
void PollSocket() {
    fakes::Note("PollSocket");
    // A dropped connection clears all three flags at once, so a following SendTelemetry is
    // declined.
    if (fakes::dropOnPoll) connected = orbiterJoined = telemetryJoined = false;
    if (fakes::raiseOnPoll) RaiseForceUpdate("POLL request rec'd");
}
void SendLine(const char* text) { fakes::Note(std::string("SendLine ") + text); }
void DispatchLines(const char*) {}
void JoinTelemetry() { fakes::Note("JoinTelemetry"); }
void PartTelemetry() { fakes::Note("PartTelemetry"); }
void PingPeers() { fakes::Note("PingPeers"); }
void ResetIrc() {}
void EndIrc() {}
void PauseNetwork(bool) {}
void ContinueConnect() {}
bool Connecting() { return false; }
bool AwaitingWelcome() { return false; }

void HandleTelemetry(const char*, const char*) {}
double DistanceToVessel(const char*, const VESSELSTATUS&) { return -1.0; }
// The same three conditions and 1.5 s gap as the real sender: with the last send at 10.0, a call
// at 11.2 is too soon and raises a forced update, while one at 11.5 sends and moves
// lastTelemetrySend to 11.5.
void SendTelemetry() {
    if (!TrackedVessel() || !connected || !telemetryJoined) {
        fakes::Note("SendTelemetry declined");
        return;
    }
    if (oapiGetSysTime() < lastTelemetrySend + 1.5) {
        fakes::Note("SendTelemetry too soon");
        RaiseForceUpdate("telem req'd too soon");
        return;
    }
    fakes::Note("SendTelemetry sent");
    lastTelemetrySend = oapiGetSysTime();
}
bool IsThrusting() { return fakes::thrusting; }
// Besides the note, it sets forceUpdate and prints "Forceupdate: " with the reason, so a test can
// check both the flag and the console line.
void RaiseForceUpdate(const char* reason) {
    fakes::Note(std::string("RaiseForceUpdate ") + reason);
    forceUpdate = true;
    Say(kWhite, "Forceupdate: %s", reason);
}
void RequestGlobalUpdate() { fakes::Note("RequestGlobalUpdate"); }
bool SkipWindowOpen() { return false; }
void SendWaitingPoll() {}  // every frame: not noted
void CatchUpAfterSkipWindow() {}  // every frame: not noted
void GreetSilentNewcomers() {}  // every frame: not noted
void FrameBegins(double) {}
void FrameEnds() {}
void SendUndockNotice(const char*) {}
// Calls noted with their clock time, such as CheckDocking, can be checked for their spacing with
// ExpectPeriod.
void CheckDocking() { fakes::Note("CheckDocking"); }
bool IsRemoteVessel(const char*) { return false; }
bool AddRemoteVessel(const char*, char*, const VESSELSTATUS&) { return true; }
void SetPositionError(const char*, double) {}
double GetPositionError(const char*) { return -1.0; }
const char* RemoteVesselName(int) { return nullptr; }
bool ResolveVesselClass(char*) { return true; }
void CreatePendingCopies() {}
void PendingCopyGone(OBJHANDLE) {}
// Both resets are noted so that a test can see when the core starts the tables afresh or ends a
// host session.
void ResetTelemetry() { fakes::Note("ResetTelemetry"); }
void ResetSessionTelemetry() { fakes::Note("ResetSessionTelemetry"); }

}  // namespace flotilla
