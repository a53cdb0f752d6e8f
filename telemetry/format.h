// telemetry/format.h — the four kinds of telemetry text: writing and reading them as a symmetric pair.
#pragma once

#include "host/hostapi.h"

namespace flotilla {

// Capacities of the received text fields (characters; the stores hold one more for the terminator).
constexpr int kBodyFieldLength = 511;      // first field of an absolute state message
constexpr int kReferenceFieldLength = 255; // first field of a relative state message
constexpr int kPlaceholderLength = 255;
constexpr int kVesselNameLength = 79;
constexpr int kClassNameLength = 255;
constexpr int kTagNameLength = 255;        // the name in "[REL:...]", closing bracket included while read
constexpr int kUndockNameLength = 511;

constexpr int kTextSize = 1024;            // telemetry texts and the lines that carry them
constexpr int kBodyNameSize = 49;          // the sender's store for the reference body's name

constexpr const char* kClassPlaceholder = "deltaglider";

// The four numbers vectors of a state message, in the order they travel.
struct StateVectors {
    VECTOR3 position;
    VECTOR3 velocity;
    VECTOR3 angularVelocity;
    VECTOR3 orientation;
};

// A state message as read: '!' absolute or '?' relative.
struct StateMessage {
    bool relative;                        // the '?' kind
    bool hasReferenceTag;                 // a "[REL:" tag was read
    char first[kBodyFieldLength + 1];     // body name, or the reference name of a relative message
    StateVectors vectors;
    int stamp;
    char placeholder[kPlaceholderLength + 1];
    char vesselName[kVesselNameLength + 1];
    char className[kClassNameLength + 1];
    char tagName[kTagNameLength + 1];     // reference name from the tag, closing bracket removed
};

// Reads a state message, text beginning with '!' or '?'. Rejects it whole (false) when the template chosen by
// its content does not read completely, a number is not finite, a token is longer than its capacity, or the
// vectors are beyond the limits of telemetry/limits.h (position and velocity being differences in a relative
// message).
bool ParseStateMessage(const char* text, StateMessage& message);

// Reads an undock notice, text beginning with '<': the name is all that is used; false without one or when
// it is longer than its capacity. name must hold kUndockNameLength + 1 bytes.
bool ParseUndockNotice(const char* text, char* name);

// A poll request: begins with '*' and contains "*POLL".
bool IsPollRequest(const char* text);

// Writes the absolute state message; reference null gives the [ABS] tag, else [REL:reference].
// False, with out emptied, when it would not fit size.
bool FormatAbsolute(char* out, int size, const char* body, const StateVectors& v, int stamp, const char* vesselName,
                    const char* className, const char* reference);
// Writes the relative state message against reference; v holds the differences already.
bool FormatRelative(char* out, int size, const char* reference, const StateVectors& v, int stamp,
                    const char* vesselName, const char* className);

// IRC lines, each ending in one line feed. False, with out emptied, when the line would not fit size or would
// be longer than IRC's 512 bytes.
bool FormatStateLine(char* out, int size, const char* text);
bool FormatUndockLine(char* out, int size, const char* name);
constexpr const char* kPollLine = "PRIVMSG #TELEMETRY :*POLL\n";

}  // namespace flotilla
