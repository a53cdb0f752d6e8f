// telemetry/reset.cpp — start values of the telemetry tables, set at module start and at each session's end.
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
    ResetMissingClasses();
    ResetPendingCopies();
}

}  // namespace flotilla
