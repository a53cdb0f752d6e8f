// telemetry/reset.cpp — start values of the telemetry tables, set at module start.
#include "telemetry/copies.h"
#include "telemetry/held_states.h"
#include "telemetry/advance.h"
#include "telemetry/greeting.h"
#include "telemetry/internal.h"
#include "telemetry/telemetry.h"

namespace flotilla {

void ResetTelemetry() {
    ResetRemoteTable();
    ResetDockSlots();
    ResetPoll();
    ResetReceiver();
    ResetPollLimit();
    ResetCopies();
    ResetHeldStates();
    ResetAdvance();
    ResetGreeting();
}

}  // namespace flotilla
