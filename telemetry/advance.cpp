// telemetry/advance.cpp — received states brought forward by their age, along their orbit, to the moment of the
// frame they are applied in; and the moment the host's states describe, for the sender's stamp.
//
// A state message describes its sender's vessel at the moment of its stamp; by the time it is applied it is a
// tenth of a second old or more (socket poll, relay, frame), and at orbital speed that is hundreds of metres.
// Flown on along its two-body orbit by that age, the copy stands where its owner stands now.
#include "telemetry/advance.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "platform/clock.h"
#include "telemetry/sender.h"

namespace flotilla {
namespace {

constexpr double kGravitation = 6.67430e-11;  // m^3 / (kg s^2)
constexpr int kRoundTrips = 20;
constexpr double kLongestRoundTrip = 20.0;    // s: slower answers say nothing about the delay of a message

struct Frame {
    bool inside;          // between FrameBegins and FrameEnds
    bool seen;            // a frame has begun since start
    long long wallMs;     // calendar clock at the frame's start
    double step;          // the host's step after the call, s
};
Frame frame;

struct RoundTrip {
    bool used;
    char peer[kNameLength + 1];
    double seconds;       // negative until an answer came
    long long sentMs;     // calendar clock of the unanswered ping; 0 when none waits
};
RoundTrip roundTrips[kRoundTrips];

RoundTrip* FindRoundTrip(const char* peer) {
    if (!peer) return nullptr;
    for (RoundTrip& r : roundTrips)
        if (r.used && strcmp(r.peer, peer) == 0) return &r;
    return nullptr;
}

VECTOR3 Plus(const VECTOR3& a, const VECTOR3& b) { return VECTOR3{a.x + b.x, a.y + b.y, a.z + b.z}; }
VECTOR3 Minus(const VECTOR3& a, const VECTOR3& b) { return VECTOR3{a.x - b.x, a.y - b.y, a.z - b.z}; }
VECTOR3 Times(const VECTOR3& a, double k) { return VECTOR3{a.x * k, a.y * k, a.z * k}; }
double Dot(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Stumpff functions C(z) and S(z); their series near zero, where the closed forms lose their digits.
void Stumpff(double z, double& c, double& s) {
    if (fabs(z) < 1e-2) {
        c = 0.5 - z / 24.0 + z * z / 720.0 - z * z * z / 40320.0;
        s = 1.0 / 6.0 - z / 120.0 + z * z / 5040.0 - z * z * z / 362880.0;
    } else if (z > 0) {
        double q = sqrt(z);
        c = (1.0 - cos(q)) / z;
        s = (q - sin(q)) / (q * z);
    } else {
        double q = sqrt(-z);
        c = (cosh(q) - 1.0) / -z;
        s = (sinh(q) - q) / (q * -z);
    }
}

// The gravitational parameter of a celestial body; 0 for anything else.
double BodyMu(OBJHANDLE body) {
    if (!body) return 0.0;
    int type = oapiGetObjectType(body);
    if (type != OBJTP_CBODY && type != OBJTP_STAR && type != OBJTP_PLANET) return 0.0;
    double mass = oapiGetMass(body);
    return isfinite(mass) && mass > 0 ? kGravitation * mass : 0.0;
}

}  // namespace

void FrameBegins(double simdt) {
    frame.inside = true;
    frame.seen = true;
    frame.wallMs = WallClockMs();
    frame.step = isfinite(simdt) && simdt > 0 ? simdt : 0.0;
}

void FrameEnds() { frame.inside = false; }

void ResetAdvance() {
    frame = Frame{};
    for (RoundTrip& r : roundTrips) r = RoundTrip{};
}

long long StateMomentMs() {
    if (!frame.seen) return WallClockMs();
    if (!frame.inside) return frame.wallMs;
    return frame.wallMs - static_cast<long long>(frame.step * 1000.0 + 0.5);
}

long long StampAgeMs(int stamp, int now) {
    long long d = (static_cast<long long>(now) - stamp) % kStampCycleMs;
    if (d < 0) d += kStampCycleMs;
    if (d > kStampCycleMs / 2) d -= kStampCycleMs;
    return d;
}

bool PlausibleAge(long long ageMs) { return ageMs >= kEarliestAgeMs && ageMs <= kLatestAgeMs; }

bool FlyAlongOrbit(double mu, VECTOR3& position, VECTOR3& velocity, double dt) {
    const VECTOR3 r0v = position, v0v = velocity;
    const double r0 = sqrt(Dot(r0v, r0v));
    if (!(mu > 0) || !(r0 > 0) || !isfinite(dt) || !isfinite(r0)) return false;
    if (dt == 0) return true;
    const double rootMu = sqrt(mu);
    const double vr0 = Dot(r0v, v0v) / r0;
    const double alpha = 2.0 / r0 - Dot(v0v, v0v) / mu;  // 1/a: positive on an ellipse
    // Newton on the universal Kepler equation in chi, from the straight-line guess (short arcs).
    double chi = rootMu * dt / r0, c = 0.5, s = 1.0 / 6.0;
    bool converged = false;
    for (int i = 0; i < 30 && !converged; ++i) {
        double z = alpha * chi * chi;
        Stumpff(z, c, s);
        double chi2 = chi * chi;
        double f = r0 * vr0 / rootMu * chi2 * c + (1.0 - alpha * r0) * chi2 * chi * s + r0 * chi - rootMu * dt;
        double df = r0 * vr0 / rootMu * chi * (1.0 - z * s) + (1.0 - alpha * r0) * chi2 * c + r0;
        if (!(df != 0) || !isfinite(f)) return false;
        double step = f / df;
        chi -= step;
        converged = fabs(step) <= 1e-12 * (fabs(chi) + 1e-9);
    }
    if (!converged || !isfinite(chi)) return false;
    Stumpff(alpha * chi * chi, c, s);
    const double chi2 = chi * chi;
    const double f = 1.0 - chi2 / r0 * c, g = dt - chi2 * chi / rootMu * s;
    const VECTOR3 r = Plus(Times(r0v, f), Times(v0v, g));
    const double rn = sqrt(Dot(r, r));
    if (!(rn > 0) || !isfinite(rn)) return false;
    const double fdot = rootMu / (rn * r0) * (alpha * chi2 * chi * s - chi), gdot = 1.0 - chi2 / rn * c;
    position = r;
    velocity = Plus(Times(r0v, fdot), Times(v0v, gdot));
    return true;
}

bool AgeOfMessage(const char* sender, int stamp, double& seconds) {
    long long moment = StateMomentMs();
    long long age = StampAgeMs(stamp, SendStamp(moment));
    if (PlausibleAge(age)) {
        seconds = age / 1000.0;
        return true;
    }
    // Clocks that disagree: the delay of the message is taken as half the round trip of a ping to its sender.
    const RoundTrip* r = FindRoundTrip(sender);
    if (!r || r->seconds < 0) return false;
    seconds = r->seconds / 2.0;
    return true;
}

void AdvanceState(VESSELSTATUS& ws, double age, const VESSELSTATUS* reference) {
    double mu = BodyMu(ws.referenceBody);
    if (!(mu > 0) || age == 0) return;
    VECTOR3 pos = ws.position, vel = ws.velocity;
    if (reference) {
        // The offset as sent, added to where the reference stood at the stamp's moment.
        VECTOR3 rp = reference->position, rv = reference->velocity;
        if (!FlyAlongOrbit(mu, rp, rv, -age)) return;
        pos = Plus(Minus(ws.position, reference->position), rp);
        vel = Plus(Minus(ws.velocity, reference->velocity), rv);
    }
    if (!FlyAlongOrbit(mu, pos, vel, age)) return;
    ws.position = pos;
    ws.velocity = vel;
}

void AdvanceByAge(int stamp, const char* sender, VESSELSTATUS& ws, const VESSELSTATUS* reference) {
    double age = 0.0;
    if (AgeOfMessage(sender, stamp, age)) AdvanceState(ws, age, reference);
}

namespace {

RoundTrip* RoundTripSlot(const char* peer) {
    RoundTrip* r = FindRoundTrip(peer);
    for (int i = 0; !r && i < kRoundTrips; ++i)
        if (!roundTrips[i].used) r = &roundTrips[i];
    if (!r) {  // twenty peers measured already: the first slot gives way
        r = &roundTrips[0];
        *r = RoundTrip{};
    }
    if (!r->used) {
        r->used = true;
        r->seconds = -1.0;
        snprintf(r->peer, sizeof r->peer, "%s", peer);
    }
    return r;
}

}  // namespace

void NotePeerRoundTrip(const char* peer, double seconds) {
    if (!peer || !peer[0] || !isfinite(seconds) || seconds < 0 || seconds > kLongestRoundTrip) return;
    RoundTripSlot(peer)->seconds = seconds;
}

void PingSent(const char* peer) {
    if (!peer || !peer[0]) return;
    RoundTripSlot(peer)->sentMs = WallClockMs();
}

void PingAnswered(const char* peer) {
    RoundTrip* r = peer ? FindRoundTrip(peer) : nullptr;
    if (!r || !r->sentMs) return;
    double seconds = (WallClockMs() - r->sentMs) / 1000.0;
    r->sentMs = 0;
    NotePeerRoundTrip(peer, seconds);
}

void ForgetPeerRoundTrip(const char* peer) {
    if (RoundTrip* r = FindRoundTrip(peer)) *r = RoundTrip{};
}

}  // namespace flotilla
