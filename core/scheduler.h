// core/scheduler.h — the per-frame scheduler that drives all network and synchronisation work.
#pragma once

namespace flotilla {

// One frame: forced-update bookkeeping, the timed steps while connected, then the reconnect check.
void RunFrame();

}  // namespace flotilla
