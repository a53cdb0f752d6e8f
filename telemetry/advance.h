// telemetry/advance.h — the moment a state describes, and bringing a received state forward to the moment of the
// frame it is applied in: its age from the sender's stamp, and the flight along its orbit over that age.
#pragma once

#include "host/hostapi.h"

namespace flotilla {

// One turn of the stamp: 2^21 seconds, in milliseconds.
constexpr long long kStampCycleMs = 2097152000LL;
// Ages outside this range are not believed (clocks of two users that disagree, a stamp an older peer or a
// test wrote): milliseconds.
constexpr int kEarliestAgeMs = -500;   // a little clock jitter between two machines
constexpr int kLatestAgeMs = 10000;

// The frame as the host hands it over: called as a frame's work begins (simdt is the step the host takes after
// the call) and as it ends. The wall clock is read at the start.
void FrameBegins(double simdt);
void FrameEnds();
void ResetAdvance();

// Wall-clock milliseconds of the moment the host's states describe now: inside a frame the states stand at the
// frame's start time and are flown on by its step afterwards, so a state set now must describe the moment one
// step before the frame's clock reading; between frames they describe that reading itself.
long long StateMomentMs();

// Milliseconds from stamp to now (both stamps), the wrap of the 21-bit seconds handled: in
// (-kStampCycleMs / 2, kStampCycleMs / 2].
long long StampAgeMs(int stamp, int now);
bool PlausibleAge(long long ageMs);

// Flies position and velocity (relative to a body of gravitational parameter mu, m^3/s^2) along their
// two-body orbit for dt seconds (negative: backwards). False, leaving both unchanged, when there is no
// solution (no gravity, a state at the body's centre, numbers that do not converge).
bool FlyAlongOrbit(double mu, VECTOR3& position, VECTOR3& velocity, double dt);

// The age in seconds to advance a message from sender with stamp by, for a state applied at the moment
// StateMomentMs gives; false when none is believable (the state is then applied as it came).
bool AgeOfMessage(const char* sender, int stamp, double& seconds);

// Brings the working state, in its frame already (absolute, or the sum of a relative message and the
// reference's state), forward by age seconds. For a relative message, reference is the state of the local
// vessel it was measured from as it stands now: the offset is taken at the stamp's moment (the reference flown
// back) and the sum flown on from there, so that the offset keeps its meaning. Nothing changes when the frame's
// body is no celestial body or has no mass.
void AdvanceState(VESSELSTATUS& ws, double age, const VESSELSTATUS* reference);

// The working state of a message from sender with stamp, in its frame already, brought forward by its age
// (AgeOfMessage, AdvanceState); left as it came when no age is believable.
void AdvanceByAge(int stamp, const char* sender, VESSELSTATUS& ws, const VESSELSTATUS* reference);

// Notes the round trip of a ping to a peer (seconds), the fallback for the age of its messages when its clock
// disagrees with ours; the one-way delay is taken as half of it.
void NotePeerRoundTrip(const char* peer, double seconds);
void ForgetPeerRoundTrip(const char* peer);
// A CTCP PING has gone out to peer now; its answer (PingAnswered) gives the round trip.
void PingSent(const char* peer);
void PingAnswered(const char* peer);

}  // namespace flotilla
