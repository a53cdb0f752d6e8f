// telemetry/copies.h — the copies this module has made, and the bound on how many of them may exist.
#pragma once

#include "host/hostapi.h"

namespace flotilla {

// At most this many copies exist at once, as many as the remote vessel table has records.
constexpr int kMaxCopies = 20;

// The host has made the copy called name (a new copy, or a copy made anew).
void NoteCopyMade(const char* name, OBJHANDLE handle);
// The vessel the host finds under name is a copy this module made for the sender of that exact name.
bool IsCopyWeMade(const char* name);
// A state message from sender may create or move a copy: the sender has a record or a copy already, or fewer
// than kMaxCopies copies exist or are held for recorded senders, or the copy of a user who left (and has no
// vessel docked to it) can make way. A refused sender is said once on the console.
bool CopyAllowed(const char* sender);

// "No copy of <sender>: <reason>" on the console, the first time a sender is refused a copy.
void SayNoCopyOnce(const char* sender, const char* reason);

void ResetCopies();

}  // namespace flotilla
