// telemetry/greeting.cpp — everyone in view at once, without a key: our state and one poll when we join the
// telemetry channel, and our state for a newcomer that stays silent.
//
// A newcomer of this release sends its state as it joins: to everyone already there it is a first contact,
// which they answer with one forced send, so each of them sends once. A user who comes back after leaving is
// answered the same way (the others freed its record when it left), and users who all join again at once (the
// server came back) take each other's states as they come. No poll goes with it: each answer to a poll opens
// the answerer's skip window, in which the states of everyone else who joins at the same moment would be
// dropped, and it would use up the ten seconds in which the others take no second poll from us, so that the
// poll key did nothing just after joining. A newcomer of an earlier release sends nothing; after a short
// silence we send our state, which it takes as a first contact and answers.
#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "telemetry/greeting.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

constexpr double kSilence = 2.0;  // s: a newcomer of this release speaks well within it
constexpr int kNewcomers = 20;

struct Newcomer {
    bool used;
    char nick[kNameLength + 1];
    double joined;  // host time of its JOIN
};
Newcomer newcomers[kNewcomers];

Newcomer* Find(const char* nick) {
    for (Newcomer& n : newcomers)
        if (n.used && strcmp(n.nick, nick) == 0) return &n;
    return nullptr;
}

}  // namespace

void ResetGreeting() {
    for (Newcomer& n : newcomers) n = Newcomer{};
}

void GreetChannel() { SendTelemetry(); }

void PeerJoined(const char* nick) {
    if (!nick || !nick[0]) return;
    Newcomer* slot = Find(nick);
    for (int i = 0; !slot && i < kNewcomers; ++i)
        if (!newcomers[i].used) slot = &newcomers[i];
    if (!slot) {  // twenty newcomers at once: the earliest gives way
        slot = &newcomers[0];
        for (Newcomer& n : newcomers)
            if (n.joined < slot->joined) slot = &n;
    }
    slot->used = true;
    snprintf(slot->nick, sizeof slot->nick, "%s", nick);
    slot->joined = oapiGetSysTime();
}

void PeerSpoke(const char* nick) {
    if (Newcomer* n = nick ? Find(nick) : nullptr) n->used = false;
}

void GreetSilentNewcomers() {
    double now = oapiGetSysTime();
    bool greet = false;
    for (Newcomer& n : newcomers) {
        // A clock that went back (a new session) ends the wait too.
        if (!n.used || (now <= n.joined + kSilence && now >= n.joined)) continue;
        n.used = false;
        greet = true;
    }
    // One send for all of them, a plain one: a forced update would open our skip window, and a member who
    // never speaks (a chat client) would then cost us the states that arrive meanwhile. Too soon after our
    // last send, it waits as any send does.
    if (greet && telemetryJoined) SendTelemetry();
}

}  // namespace flotilla
