// hostprog/state_json.cpp — vessel states as JSON lines, read through the host's own interface.
#include "hostprog/state_json.h"

#include <cmath>
#include <cstdio>

#include "sim/sim.h"

namespace hostprog {

namespace {

std::string Number(double v) {
    // JSON has no literal for NaN or infinity, so these become null; %.17g keeps enough digits to
    // read the same double back.
    if (!std::isfinite(v)) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string Vector(const VECTOR3& v) { return "[" + Number(v.x) + "," + Number(v.y) + "," + Number(v.z) + "]"; }

std::string Text(const char* p) { return p ? std::string(p) : std::string(); }

std::string ObjectName(OBJHANDLE h) {
    if (!h) return std::string();
    // The zeroed buffer yields an empty name if nothing is written into it.
    char buf[256] = {0};
    oapiGetObjectName(h, buf, sizeof buf);
    return buf;
}

// Gives one entry per port, in port order, with null for a free port: two ports with the second
// docked to B give [null,"B"].
std::string Docked(VESSEL* v) {
    std::string out = "[";
    UINT n = v->DockCount();
    for (UINT p = 0; p < n; ++p) {
        if (p) out += ",";
        OBJHANDLE other = v->GetDockStatus(v->GetDockHandle(p));
        out += other ? JsonString(ObjectName(other)) : "null";
    }
    return out + "]";
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string VesselJson(OBJHANDLE vessel) {
    VESSEL* v = oapiGetVesselInterface(vessel);
    // A handle without a vessel interface gives an empty object rather than a partial one.
    if (!v) return "{}";
    VESSELSTATUS s = sim::Status(vessel);
    std::string out = "{\"name\":" + JsonString(Text(v->GetName()));
    out += ",\"class\":" + JsonString(Text(v->GetClassNameA()));
    out += ",\"body\":" + JsonString(ObjectName(s.referenceBody));
    out += ",\"pos\":" + Vector(s.position);
    out += ",\"vel\":" + Vector(s.velocity);
    out += ",\"avel\":" + Vector(s.angularVelocity);
    out += ",\"ori\":" + Vector(s.orientation);
    out += std::string(",\"landed\":") + (v->GroundContact() ? "true" : "false");
    out += ",\"docked\":" + Docked(v);
    return out + "}";
}

// Writes one object per line, in the host's vessel order, skipping null handles; with no vessels
// the result is an empty string.
std::string StateJson() {
    std::string out;
    DWORD n = oapiGetVesselCount();
    for (DWORD i = 0; i < n; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (h) out += VesselJson(h) + "\n";
    }
    return out;
}

}  // namespace hostprog
