// telemetry/reset.cpp — start values of the telemetry tables, set at module start and at each session's end.
#include "telemetry/advance.h"
#include "telemetry/copies.h"
#include "telemetry/greeting.h"
#include "telemetry/held_states.h"
#include "telemetry/internal.h"
#include "telemetry/telemetry.h"

namespace flotilla {

void ResetTelemetry() { ResetSessionTelemetry(); }

// Everything here names vessels or users of one session.
void ResetSessionTelemetry() {
    ResetRemoteTable();
    ResetDockSlots();
    ResetPoll();
    ResetReceiver();
    ResetPollLimit();
    ResetCopies();
    ResetHeldStates();
    ResetAdvance();
    ResetGreeting();
    ResetMissingClasses();
    ResetPendingCopies();
}

}  // namespace flotilla
