// telemetry/copies.cpp — the copies this module has made, and the bound on how many of them may exist.
//
// Every sender without a record used to get a copy of its own: a crowd of nicknames made the host carry a
// copy for each, hundreds of them, each frame costing more. A copy is now made only while the copies that
// exist, together with the recorded senders that have none at the moment, number fewer than kMaxCopies.
// Made copies are remembered by name and handle, so that a vessel of the scene which merely bears a sender's
// name is never taken for one of ours. Copies of users who left count until a new sender needs their place.
#include "telemetry/copies.h"

#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "telemetry/telemetry.h"

namespace flotilla {

namespace {

// Room for every copy that may exist and for as many whose vessels are gone (deleted by the user, say).
constexpr int kCopySlots = 2 * kMaxCopies;
// Refused senders remembered, so that each is said once; the oldest is forgotten first.
constexpr int kRefusedNames = 512;

struct Copy {
    bool used;
    char name[kNameLength + 1];
    OBJHANDLE handle;
};

Copy copies[kCopySlots];
char refused[kRefusedNames][kNameLength + 1];
int nextRefused = 0;

bool Alive(const Copy& c) { return c.used && c.handle && oapiGetVesselByName(c.name) == c.handle; }

Copy* SlotOf(const char* name) {
    for (Copy& c : copies)
        if (c.used && strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

// Copies alive now, and recorded senders (our own record aside) whose copy is not: they get theirs back.
int Occupied() {
    int n = 0;
    for (const Copy& c : copies)
        if (Alive(c)) ++n;
    for (int i = 0; i < kRemoteVessels; ++i) {
        const char* name = RemoteVesselName(i);
        if (!name || strcmp(name, nickname) == 0) continue;
        const Copy* c = SlotOf(name);
        if (!c || !Alive(*c)) ++n;
    }
    return n;
}

bool Docked(OBJHANDLE handle) {
    VESSEL* v = oapiGetVesselInterface(handle);
    if (!v) return false;
    for (UINT port = 0; port < v->DockCount(); ++port)
        if (v->DockingStatus(port)) return true;
    return false;
}

// The copy of a user who has left stays while there is room. When a new sender needs the room, the first such
// copy that nothing is docked to goes (the host removes it at the end of the frame; its place is free now).
bool MakeRoomFromLeftCopy() {
    for (Copy& c : copies) {
        if (!Alive(c) || !HasLeft(c.name) || Docked(c.handle)) continue;
        oapiDeleteVessel(c.handle, nullptr);
        c.used = false;
        return true;
    }
    return false;
}

bool RefusedBefore(const char* sender) {
    for (const char* name : refused)
        if (strcmp(name, sender) == 0) return true;
    return false;
}

}  // namespace

void SayNoCopyOnce(const char* sender, const char* reason) {
    if (!sender || RefusedBefore(sender)) return;
    snprintf(refused[nextRefused], sizeof refused[nextRefused], "%s", sender);
    nextRefused = (nextRefused + 1) % kRefusedNames;
    Say(kOlive, "No copy of %s: %s", sender, reason);
}

void ResetCopies() {
    for (Copy& c : copies) {
        c.used = false;
        c.name[0] = 0;
        c.handle = nullptr;
    }
    for (auto& name : refused) name[0] = 0;
    nextRefused = 0;
}

void NoteCopyMade(const char* name, OBJHANDLE handle) {
    if (!name || !handle) return;
    Copy* slot = SlotOf(name);
    for (int i = 0; !slot && i < kCopySlots; ++i)
        if (!Alive(copies[i])) slot = &copies[i];
    if (!slot) return;  // cannot happen while the bound holds
    slot->used = true;
    snprintf(slot->name, sizeof slot->name, "%s", name);
    slot->handle = handle;
}

bool IsCopyWeMade(const char* name) {
    const Copy* c = name ? SlotOf(name) : nullptr;
    return c && Alive(*c);
}

bool CopyAllowed(const char* sender) {
    if (!sender) return false;
    if (IsRemoteVessel(sender) || IsCopyWeMade(sender) || Occupied() < kMaxCopies) return true;
    if (MakeRoomFromLeftCopy()) return true;
    SayNoCopyOnce(sender, "20 copies already");
    return false;
}

}  // namespace flotilla
