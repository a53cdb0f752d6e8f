// telemetry/format.cpp — writing and reading the telemetry texts.
//
// The reader follows the three receiving templates field by field, where a blank stands for any run of white
// space, also none, and a text field is one token that white space ends. Unlike a bare scanf it counts what it
// has read and bounds every token, so a damaged or oversized state message is refused whole.
#include "telemetry/format.h"

#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "irc/pacing.h"
#include "telemetry/state_limits.h"

namespace flotilla {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

class Reader {
public:
    explicit Reader(const char* text) : p_(text) {}

    void SkipSpace() {
        while (IsSpace(*p_)) ++p_;
    }
    // One token of at most capacity characters into out (capacity + 1 bytes).
    bool Token(char* out, int capacity) {
        SkipSpace();
        const char* start = p_;
        while (*p_ && !IsSpace(*p_)) ++p_;
        size_t n = static_cast<size_t>(p_ - start);
        if (n == 0 || n > static_cast<size_t>(capacity)) return false;
        memcpy(out, start, n);
        out[n] = 0;
        return true;
    }
    bool Number(double& value) {
        SkipSpace();
        char* end = nullptr;
        value = strtod(p_, &end);
        if (end == p_ || !isfinite(value)) return false;
        p_ = end;
        return true;
    }
    bool Vector(VECTOR3& v) { return Number(v.x) && Number(v.y) && Number(v.z); }
    bool Integer(int& value) {
        SkipSpace();
        char* end = nullptr;
        errno = 0;
        long n = strtol(p_, &end, 0);
        if (end == p_ || errno == ERANGE || n < INT_MIN || n > INT_MAX) return false;
        value = static_cast<int>(n);
        p_ = end;
        return true;
    }
    // A blank of the template, then the literal characters.
    bool Literal(const char* word) {
        SkipSpace();
        size_t n = strlen(word);
        if (strncmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }

private:
    const char* p_;
};

bool ReadVectors(Reader& r, StateVectors& v) {
    return r.Vector(v.position) && r.Vector(v.velocity) && r.Vector(v.angularVelocity) && r.Vector(v.orientation);
}

// |v| <= limit, without squaring numbers so large that the square overflows.
void Empty(char* out, int size) {
    if (size > 0) out[0] = 0;
}

// snprintf into out; on overflow out is emptied and the result is false.
bool Fits(char* out, int size, int written) {
    if (written < 0 || written >= size) {
        Empty(out, size);
        return false;
    }
    return true;
}

}  // namespace

bool ParseStateMessage(const char* text, StateMessage& m) {
    memset(&m, 0, sizeof m);
    if (!text || (text[0] != '!' && text[0] != '?')) return false;
    m.relative = text[0] == '?';
    const char* body = text + 1;
    bool tagged = strstr(body, "[REL:") != nullptr;
    bool withColon = strchr(body, ':') != nullptr;

    Reader r(body);
    int firstCapacity = m.relative ? kReferenceFieldLength : kBodyFieldLength;
    if (!r.Token(m.first, firstCapacity) || !ReadVectors(r, m.vectors) || !r.Integer(m.stamp)) return false;
    const StateVectors& v = m.vectors;
    if (!WithinReceivedLimits(v.position, v.velocity, v.angularVelocity, v.orientation)) return false;
    if (!tagged && !withColon) return r.Token(m.className, kClassNameLength);  // the token after the stamp

    if (!r.Token(m.placeholder, kPlaceholderLength) || !r.Token(m.vesselName, kVesselNameLength)) return false;
    if (!r.Literal(":") || !r.Token(m.className, kClassNameLength)) return false;
    if (!tagged) return true;  // an [ABS] tag is not read

    if (!r.Literal("[REL:") || !r.Token(m.tagName, kTagNameLength)) return false;
    size_t n = strlen(m.tagName);
    if (n > 0 && m.tagName[n - 1] == ']') m.tagName[n - 1] = 0;
    m.hasReferenceTag = true;
    return true;
}

bool ParseUndockNotice(const char* text, char* name) {
    name[0] = 0;
    if (!text || text[0] != '<') return false;
    // "%s %i %i": the two numbers are always -1 and are not used.
    Reader r(text + 1);
    return r.Token(name, kUndockNameLength);
}

bool IsPollRequest(const char* text) { return text && text[0] == '*' && strstr(text, "*POLL") != nullptr; }

// Names are cut to the capacities a receiver reads, so that every field of a sent message is accepted.
bool FormatAbsolute(char* out, int size, const char* body, const StateVectors& v, int stamp, const char* vesselName,
                    const char* className, const char* reference) {
    const VECTOR3 &p = v.position, &s = v.velocity, &a = v.angularVelocity, &o = v.orientation;
    int n = snprintf(out, size, "!%.*s %f %f %f %f %f %f %f %f %f %f %f %f %i %s %.*s :%.*s [%s%.*s]",
                     kBodyFieldLength, body, p.x, p.y, p.z, s.x, s.y, s.z, a.x, a.y, a.z, o.x, o.y, o.z, stamp,
                     kClassPlaceholder, kVesselNameLength, vesselName, kClassNameLength, className,
                     reference ? "REL:" : "ABS", kTagNameLength - 1, reference ? reference : "");
    return Fits(out, size, n);
}

bool FormatRelative(char* out, int size, const char* reference, const StateVectors& v, int stamp,
                    const char* vesselName, const char* className) {
    const VECTOR3 &p = v.position, &s = v.velocity, &a = v.angularVelocity, &o = v.orientation;
    int n = snprintf(out, size, "?%.*s %f %f %f %f %f %f %f %f %f %f %f %f %i %s %.*s :%.*s", kReferenceFieldLength,
                     reference, p.x, p.y, p.z, s.x, s.y, s.z, a.x, a.y, a.z, o.x, o.y, o.z, stamp, kClassPlaceholder,
                     kVesselNameLength, vesselName, kClassNameLength, className);
    return Fits(out, size, n);
}

namespace {

// A server drops a client that sends a line longer than IRC's 512 bytes (line feed included): such a line
// (a class name of some 200 characters would make one) is not sent at all.
bool FitsIrcLine(char* out, int size, int written) {
    if (written > kMaxSentLine) written = size;
    return Fits(out, size, written);
}

}  // namespace

bool FormatStateLine(char* out, int size, const char* text) {
    return FitsIrcLine(out, size, snprintf(out, size, "PRIVMSG #telemetry :%s\n", text));
}

bool FormatUndockLine(char* out, int size, const char* name) {
    return FitsIrcLine(out, size, snprintf(out, size, "PRIVMSG #TELEMETRY :<%s -1 -1\n", name));
}

}  // namespace flotilla
