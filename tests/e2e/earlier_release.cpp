// tests/e2e/earlier_release.cpp — what the earlier release did where this one adds to it, for the test plug-in
// that plays hosts of that release: states applied as they came, the stamp taken at the moment of sending,
// nothing sent on joining, nobody greeted, and no notice taken of users who come or go.
#include "core/state.h"
#include "irc/membership.h"
#include "platform/clock.h"
#include "telemetry/advance.h"
#include "telemetry/greeting.h"

namespace flotilla {

void FrameBegins(double) {}
void FrameEnds() {}
void ResetAdvance() {}
long long StateMomentMs() { return WallClockMs(); }
void AdvanceByAge(int, const char*, VESSELSTATUS&, const VESSELSTATUS*) {}
void PingSent(const char*) {}
void PingAnswered(const char*) {}

void GreetChannel() {}
void PeerJoined(const char*) {}
void PeerSpoke(const char*) {}
void GreetSilentNewcomers() {}
void ResetGreeting() {}

bool MembershipLine(const char*) { return false; }

}  // namespace flotilla
