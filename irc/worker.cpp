// irc/worker.cpp — the network worker's thread: name lookups handed over by the connection, and the
// keep-alive's turn every few tens of milliseconds.
#include "irc/worker.h"

#include <stdio.h>
#include <string.h>

#include "irc/link.h"
#include "platform/thread.h"

namespace flotilla {
namespace {

// How often the worker looks for work: a lookup waits at most this long to start, a PING this long to be
// answered while the keep-alive watches.
constexpr int kSliceMs = 20;
constexpr int kHostSize = 256;
constexpr int kFailureSize = 200;

Lock lock;
Thread thread;

// Guarded by lock. A lookup is identified by its generation: a result of an older one is dropped.
LookupFunction lookupFunction = nullptr;
bool stopping = false;
unsigned generation = 0;
bool requested = false;  // a lookup of host:port waits for the worker
char host[kHostSize];
int port = 0;
unsigned resultGeneration = 0;
int result = kLookupPending;
NetAddress resultAddress;
char resultFailure[kFailureSize];

// Takes the waiting lookup, copying what it needs, so that the module may change or reset its own state
// while the lookup runs.
bool TakeRequest(unsigned* job, char* name, int* number, LookupFunction* lookup) {
    Locked held(&lock);
    if (!requested) return false;
    requested = false;
    *job = generation;
    memcpy(name, host, kHostSize);
    *number = port;
    *lookup = lookupFunction ? lookupFunction : &NetResolve;
    return true;
}

void RunLookup(unsigned job, const char* name, int number, LookupFunction lookup) {
    NetAddress address{};
    char failure[kFailureSize] = "";
    bool ok = lookup(name, number, &address, failure, sizeof failure);
    Locked held(&lock);
    if (job != generation) return;  // abandoned meanwhile
    resultGeneration = job;
    result = ok ? kLookupDone : kLookupFailed;
    resultAddress = address;
    snprintf(resultFailure, sizeof resultFailure, "%s", failure[0] ? failure : "Name lookup failed");
}

bool Stopping() {
    Locked held(&lock);
    return stopping;
}

void Body(void*) {
    char name[kHostSize];
    while (!Stopping()) {
        unsigned job = 0;
        int number = 0;
        LookupFunction lookup = nullptr;
        if (TakeRequest(&job, name, &number, &lookup)) {
            RunLookup(job, name, number, lookup);
            continue;
        }
        LinkWatch(MonotonicMs());
        SleepMs(kSliceMs);
    }
}

}  // namespace

bool WorkerStart() {
    if (thread.running) return true;
    LockInit(&lock);
    stopping = requested = false;
    result = kLookupPending;
    if (ThreadStart(&thread, &Body, nullptr)) return true;
    LockDestroy(&lock);
    return false;
}

void WorkerStop() {
    if (!thread.running) return;
    {
        Locked held(&lock);
        stopping = true;
        requested = false;
        ++generation;
    }
    ThreadJoin(&thread);
    LockDestroy(&lock);
}

bool WorkerStopping() { return Stopping(); }

void LookupBegin(const char* name, int number) {
    Locked held(&lock);
    ++generation;
    snprintf(host, sizeof host, "%s", name ? name : "");
    port = number;
    requested = true;
    result = kLookupPending;
}

int LookupResult(NetAddress* addr, char* failure, int failureSize) {
    Locked held(&lock);
    if (resultGeneration != generation || result == kLookupPending) return kLookupPending;
    if (result == kLookupDone) *addr = resultAddress;
    if (failure && failureSize > 0) snprintf(failure, static_cast<size_t>(failureSize), "%s", resultFailure);
    return result;
}

void LookupAbandon() {
    if (!thread.running) return;
    Locked held(&lock);
    ++generation;
    requested = false;
}

void SetLookupFunction(LookupFunction lookup) {
    if (!thread.running) {
        lookupFunction = lookup;
        return;
    }
    Locked held(&lock);
    lookupFunction = lookup;
}

}  // namespace flotilla
