// telemetry/sender_names.h — nicknames that may not stand for a copy: bodies and the user's own vessels.
#pragma once

#include "host/hostapi.h"

namespace flotilla {

// False for a sender named like a celestial body (a copy of that name would be found as the frame of other
// users' states), or like a vessel of ours that is no copy: the tracked vessel, the focus vessel, a vessel
// docked to the tracked one. Such a sender is said once on the console.
bool SenderMayHaveCopy(const char* sender, VESSEL* tracked);

}  // namespace flotilla
