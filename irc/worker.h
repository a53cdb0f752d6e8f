// irc/worker.h — the module's network worker: one background thread that looks server names up (which can
// wait for seconds on a slow name server) and runs the connection's keep-alive, so that the frame never waits.
#pragma once

#include "platform/net.h"

namespace flotilla {

// Starts the worker unless it runs; false when the system gives no thread (the caller then does the work
// itself, as before).
bool WorkerStart();
// Stops the worker and waits for it to end: at unload, so that no thread runs in an unloaded module. A name
// lookup under way is abandoned, but the system's lookup cannot be interrupted: this waits for its end.
void WorkerStop();
// True while WorkerStop waits (called on the worker only): a long-running lookup (a test's) returns early.
bool WorkerStopping();

// Results of LookupResult.
constexpr int kLookupPending = 0;
constexpr int kLookupDone = 1;
constexpr int kLookupFailed = -1;

// Hands a lookup of host and port to the worker (the worker keeps its own copy of host); a lookup still
// under way is abandoned and its result dropped.
void LookupBegin(const char* host, int port);
// The outcome of the last lookup begun: on kLookupDone the address, on kLookupFailed the system's reason.
int LookupResult(NetAddress* addr, char* failure, int failureSize);
void LookupAbandon();

// The lookup the worker runs: NetResolve, or a test's stand-in (null restores NetResolve).
typedef bool (*LookupFunction)(const char* host, int port, NetAddress* addr, char* failure, int failureSize);
void SetLookupFunction(LookupFunction lookup);

}  // namespace flotilla
