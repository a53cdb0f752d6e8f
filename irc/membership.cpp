// irc/membership.cpp — who comes into and goes out of the telemetry channel: peers' JOIN, PART, KICK, QUIT and
// NICK lines, and our own PART or KICK.
//
// A peer who leaves keeps its copy in the scene (someone may be docked to it) but gives up its record, so that
// the table of remote users never fills for good. We, parted or kicked, stop sending and join again through the
// join timer as at start.
#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "irc/irc.h"
#include "irc/line.h"
#include "irc/membership.h"
#include "telemetry/advance.h"
#include "telemetry/greeting.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

constexpr int kParams = 4;           // command and the first parameters we look at
constexpr int kParamStore = 512;     // one IRC line is at most 512 bytes

// ":nick!user@host COMMAND p1 p2 ... :trailing", split once: the prefix's nickname, the command, the middle
// parameters and the trailing one (which also counts as the last parameter).
struct Membership {
    char nick[kNameStore];
    char command[16];
    int count;
    char params[kParams][kParamStore];
};

bool Split(const char* l, Membership& m) {
    if (l[0] != ':') return false;
    // The prefix's name ends at "!" (a user) or at the blank (a server, which may kick).
    const char* blank = strchr(l, ' ');
    if (!blank) return false;
    const char* bang = strchr(l, '!');
    const char* end = bang && bang < blank ? bang : blank;
    size_t length = static_cast<size_t>(end - l - 1);
    if (length == 0 || length > static_cast<size_t>(kNameLength)) return false;
    memcpy(m.nick, l + 1, length);
    m.nick[length] = 0;
    const char* p = blank;
    m.count = -1;  // the command comes first
    while (*p && m.count < kParams) {
        while (*p == ' ') ++p;
        if (!*p) break;
        bool trailing = *p == ':' && m.count >= 0;
        if (trailing) ++p;
        const char* end = trailing ? p + strlen(p) : strchr(p, ' ');
        if (!end) end = p + strlen(p);
        size_t n = static_cast<size_t>(end - p);
        char* out = m.count < 0 ? m.command : m.params[m.count];
        size_t room = m.count < 0 ? sizeof m.command : sizeof m.params[0];
        if (n >= room) return false;
        memcpy(out, p, n);
        out[n] = 0;
        ++m.count;
        p = end;
        if (trailing) break;
    }
    return m.count >= 0;
}

bool SameLetters(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// A channel parameter names the telemetry channel, alone or in a comma-separated list.
bool NamesTelemetry(const char* channels) {
    char one[kParamStore];
    for (const char* p = channels; *p;) {
        const char* comma = strchr(p, ',');
        size_t n = comma ? static_cast<size_t>(comma - p) : strlen(p);
        if (n < sizeof one) {
            memcpy(one, p, n);
            one[n] = 0;
            if (SameLetters(one, "#telemetry")) return true;
        }
        p += n + (comma ? 1 : 0);
    }
    return false;
}

// A peer that is gone from the channel: one line, its record freed, its copy left where it stands.
void PeerLeft(const char* who, const char* how) {
    if (strcmp(who, nickname) == 0 || !IsRemoteVessel(who)) return;
    Say(kLightRed, "%s left (%s)", who, how);
    ReleaseRemoteVessel(who);
    ForgetPeerRoundTrip(who);
}

void WeLeft(const char* text) {
    telemetryJoined = false;
    Say(kLightRed, "%s", text);
}

void Reason(char* out, size_t size, const char* kind, const Membership& m, int index) {
    if (m.count > index && m.params[index][0])
        snprintf(out, size, "%s: %s", kind, m.params[index]);
    else
        snprintf(out, size, "%s", kind);
}

bool Quit(const Membership& m) {
    char how[kParamStore + 16];
    Reason(how, sizeof how, "Quit", m, 0);
    PeerLeft(m.nick, how);
    return true;
}

bool Part(const Membership& m) {
    if (m.count < 1 || !NamesTelemetry(m.params[0])) return false;
    char how[kParamStore + 16];
    Reason(how, sizeof how, "Part", m, 1);
    if (strcmp(m.nick, nickname) != 0) {
        PeerLeft(m.nick, how);
    } else if (m.count > 1 && m.params[1][0]) {
        char text[kParamStore + 32];
        snprintf(text, sizeof text, "Left #TELEMETRY (%s)", m.params[1]);
        WeLeft(text);
    } else {
        WeLeft("Left #TELEMETRY");
    }
    return true;
}

bool Kick(const Membership& m) {
    if (m.count < 2 || !NamesTelemetry(m.params[0])) return false;
    const char* who = m.params[1];
    const char* why = m.count > 2 ? m.params[2] : "";
    char text[2 * kParamStore];
    if (strcmp(who, nickname) == 0) {
        // Short enough for one row of the page: only kicks from the telemetry channel come here.
        snprintf(text, sizeof text, "Kicked by %s%s%s%s", m.nick, why[0] ? " (" : "", why,
                 why[0] ? ")" : "");
        WeLeft(text);
    } else {
        snprintf(text, sizeof text, "Kicked by %s%s%s", m.nick, why[0] ? ": " : "", why);
        PeerLeft(who, text);
    }
    return true;
}

bool Nick(const Membership& m) {
    if (m.count < 1 || strcmp(m.nick, nickname) == 0) return false;
    char how[kParamStore + 16];
    snprintf(how, sizeof how, "now %s", m.params[0]);
    PeerLeft(m.nick, how);
    return true;
}

bool Join(const Membership& m) {
    if (m.count < 1 || !NamesTelemetry(m.params[0]) || strcmp(m.nick, nickname) == 0) return false;
    PeerJoined(m.nick);
    return true;
}

Membership current;

}  // namespace

bool MembershipLine(const char* l) {
    if (!Split(l, current)) return false;
    const char* c = current.command;
    if (SameLetters(c, "QUIT")) return Quit(current);
    if (SameLetters(c, "PART")) return Part(current);
    if (SameLetters(c, "KICK")) return Kick(current);
    if (SameLetters(c, "NICK")) return Nick(current);
    if (SameLetters(c, "JOIN")) return Join(current);
    return false;
}

}  // namespace flotilla
