// telemetry/sender.cpp — SendTelemetry and IsThrusting: the tracked vessel's state on the telemetry channel.
#include "telemetry/sender.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "irc/irc.h"
#include "telemetry/advance.h"
#include "telemetry/format.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

constexpr double kMinimumGap = 1.5;           // s between two sends
constexpr double kNoReference = 99999999.0;   // m: start of the nearest-copy search
constexpr double kRelativeLimit = 14999.0;    // m: nearer copies give a relative send
constexpr double kKilometres = 0.001;

struct ThrustGroup {
    THGROUP_TYPE group;
    double threshold;
};

// Main, retro and the translation groups, in the order they are read; hover and rotation do not count.
constexpr ThrustGroup kThrustGroups[] = {
    {THGROUP_MAIN, 0.1},       {THGROUP_RETRO, 0.01},     {THGROUP_ATT_UP, 0.01},      {THGROUP_ATT_DOWN, 0.01},
    {THGROUP_ATT_LEFT, 0.01},  {THGROUP_ATT_RIGHT, 0.01}, {THGROUP_ATT_FORWARD, 0.01}, {THGROUP_ATT_BACK, 0.01},
};

double Distance(const VECTOR3& a, const VECTOR3& b) {
    double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return sqrt(dx * dx + dy * dy + dz * dz);
}

VECTOR3 Minus(const VECTOR3& a, const VECTOR3& b) { return VECTOR3{a.x - b.x, a.y - b.y, a.z - b.z}; }

const char* NameOf(const VESSEL* v) {
    const char* name = v ? v->GetName() : nullptr;
    return name ? name : "";
}

// The nearest remote copy around the tracked vessel's body, other than the tracked vessel's name; null if none.
OBJHANDLE NearestCopy(const char* ownName, const VESSELSTATUS& own, double& distance) {
    OBJHANDLE chosen = nullptr;
    distance = kNoReference;
    DWORD count = oapiGetVesselCount();
    for (DWORD i = 0; i < count; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        VESSEL* v = h ? oapiGetVesselInterface(h) : nullptr;
        if (!v) continue;
        VESSELSTATUS s;
        v->GetStatus(s);
        const char* name = NameOf(v);
        if (!IsRemoteVessel(name) || s.referenceBody != own.referenceBody || strcmp(name, ownName) == 0) continue;
        double d = Distance(s.position, own.position);
        if (d < distance) {  // on equal distances the lower index stays
            distance = d;
            chosen = h;
        }
    }
    return chosen;
}

StateVectors VectorsOf(const VESSELSTATUS& s) {
    return StateVectors{s.position, s.velocity, s.angularVelocity, s.orientation};
}

// The texts and lines here are static, not on the stack: together they would make a frame of more than one
// page, which needs a stack probe that the Windows build of the module neither has nor may import.
bool Send(const char* text) {
    static char line[kTextSize];
    if (!FormatStateLine(line, sizeof line, text)) return false;
    SendLine(line);
    return true;
}

// The relative message against the reference vessel, read afresh.
void SendRelative(OBJHANDLE reference, const VESSELSTATUS& own, int stamp, const char* ownName, const char* cls,
                  double distance) {
    VESSEL* ref = oapiGetVesselInterface(reference);
    if (!ref) return;
    char refName[kNameLength + 1];
    snprintf(refName, sizeof refName, "%s", NameOf(ref));
    VESSELSTATUS rs;
    ref->GetStatus(rs);
    StateVectors v{Minus(own.position, rs.position), Minus(own.velocity, rs.velocity), own.angularVelocity,
                   own.orientation};
    static char text[kTextSize];
    if (!FormatRelative(text, sizeof text, refName, v, stamp, ownName, cls) || !Send(text)) return;
    Say(kWhite, "Sent: %.5s < %.5s (%2.2lf)", refName, nickname, distance * kKilometres);
}

}  // namespace

int SendStamp(long long unixMs) {
    long long seconds = unixMs / 1000, milli = unixMs % 1000;
    if (milli < 0) {
        milli += 1000;
        seconds -= 1;
    }
    return static_cast<int>((seconds & 0x1FFFFF) * 1000 + milli);
}

void SendTelemetry() {
    VESSEL* tracked = TrackedVessel();
    if (!tracked || !connected || !telemetryJoined) return;
    if (oapiGetSysTime() < lastTelemetrySend + kMinimumGap) {
        RaiseForceUpdate("telem req'd too soon");
        return;
    }
    VESSELSTATUS own;
    tracked->GetStatus(own);
    // Names are kept in stores of their own: a host's texts may change as vessels come and go.
    char cls[kClassNameLength + 1], ownName[kVesselNameLength + 1];
    snprintf(cls, sizeof cls, "%s", tracked->GetClassNameA() ? tracked->GetClassNameA() : "");
    snprintf(ownName, sizeof ownName, "%s", NameOf(tracked));
    // The moment the state describes, not the moment of sending: a key pressed between frames sends the last
    // frame's state.
    int stamp = SendStamp(StateMomentMs());

    double distance = 0.0;
    OBJHANDLE reference = NearestCopy(NameOf(tracked), own, distance);
    bool relative = reference && distance < kRelativeLimit;
    char refName[kNameLength + 1] = "";
    if (relative) snprintf(refName, sizeof refName, "%s", NameOf(oapiGetVesselInterface(reference)));

    char body[kBodyNameSize] = "";
    oapiGetObjectName(own.referenceBody, body, kBodyNameSize);
    static char text[kTextSize];
    // A state too large to write (absurd numbers) is not sent; names were cut to what a receiver reads.
    if (!FormatAbsolute(text, sizeof text, body, VectorsOf(own), stamp, ownName, cls, relative ? refName : nullptr))
        return;
    if (!Send(text)) return;
    lastTelemetrySend = oapiGetSysTime();
    Say(kWhite, "Sent: %.5s < %.5s", body, nickname);
    if (relative) SendRelative(reference, own, stamp, ownName, cls, distance);
}

bool IsThrusting() {
    VESSEL* tracked = TrackedVessel();
    if (!tracked) return false;
    for (const ThrustGroup& g : kThrustGroups)
        if (tracked->GetThrusterGroupLevel(g.group) > g.threshold) return true;  // NaN is never above
    return false;
}

}  // namespace flotilla
