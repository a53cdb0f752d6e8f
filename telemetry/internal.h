// telemetry/internal.h — start values of the telemetry tables, one per file that owns them.
#pragma once

namespace flotilla {

void ResetRemoteTable();  // remote_table.cpp
void ResetDockSlots();    // force_update.cpp
void ResetPoll();         // force_update.cpp: no poll request waiting
void ResetReceiver();     // receiver.cpp: forceAbsoluteNick
void ResetPollLimit();    // poll_limit.cpp
void ResetMissingClasses();
void ResetPendingCopies();   // recreate.cpp: copies waiting to be made anew  // remote_table.cpp: classes whose missing file was said

}  // namespace flotilla
