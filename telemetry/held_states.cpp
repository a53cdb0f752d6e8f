// telemetry/held_states.cpp — the newest state of each known peer skipped while our skip window was open,
// applied as soon as the window closes.
//
// State messages are skipped while a forced update of ours is pending and for 3 s after it was served. A peer
// that sends once a minute and falls into that window would wait a whole minute more; under a stream of polls
// the window is open most of the time. Its newest skipped state is kept instead and applied when the window
// closes.
#include "telemetry/held_states.h"

#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "telemetry/format.h"
#include "telemetry/telemetry.h"

namespace flotilla {

namespace {

// One per record of the remote vessel table: only senders with a record are held.
struct Held {
    bool used;
    char sender[kNameLength + 1];
    bool hasAbsolute, hasRelative;
    char absolute[kTextSize];
    char relative[kTextSize];
};

Held held[kRemoteVessels];

Held* SlotOf(const char* sender) {
    for (Held& h : held)
        if (h.used && strcmp(h.sender, sender) == 0) return &h;
    return nullptr;
}

Held* NewSlot(const char* sender) {
    for (Held& h : held) {
        if (h.used) continue;
        h.used = true;
        snprintf(h.sender, sizeof h.sender, "%s", sender);
        h.hasAbsolute = h.hasRelative = false;
        return &h;
    }
    return nullptr;
}

void Clear(Held& h) {
    h.used = h.hasAbsolute = h.hasRelative = false;
    h.sender[0] = h.absolute[0] = h.relative[0] = 0;
}

}  // namespace

void ResetHeldStates() {
    for (Held& h : held) Clear(h);
}

void HoldState(const char* sender, const char* text) {
    if (!sender || !text || strlen(text) >= static_cast<size_t>(kTextSize) || !IsRemoteVessel(sender)) return;
    Held* h = SlotOf(sender);
    if (!h) h = NewSlot(sender);
    if (!h) return;
    if (text[0] == '!') {
        // A newer absolute state makes the relative one held before it stale.
        snprintf(h->absolute, sizeof h->absolute, "%s", text);
        h->hasAbsolute = true;
        h->hasRelative = false;
    } else {
        snprintf(h->relative, sizeof h->relative, "%s", text);
        h->hasRelative = true;
    }
}

void DropHeldStates(const char* sender) {
    if (Held* h = sender ? SlotOf(sender) : nullptr) Clear(*h);
}

void ApplyHeldStates() {
    if (SkipWindowOpen()) return;
    for (Held& h : held) {
        if (!h.used) continue;
        // Copied out first: handling a state may hold or drop this very slot.
        static Held taken;
        taken = h;
        Clear(h);
        if (taken.hasAbsolute) HandleTelemetry(taken.absolute, taken.sender);
        if (taken.hasRelative) HandleTelemetry(taken.relative, taken.sender);
    }
}

}  // namespace flotilla
