// core/scheduler.h — the per-frame scheduler that drives all network and synchronisation work.
#pragma once

namespace flotilla {

// While no connection stands, an attempt is made at most this often (and only while a page is open).
constexpr double kReconnectPeriod = 10.0;

// One frame: forced-update bookkeeping, the timed steps while connected, then the reconnect check.
void RunFrame();

}  // namespace flotilla
