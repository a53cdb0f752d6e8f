// platform/thread_posix.cpp — the background thread, lock and steady clock on POSIX systems.
#ifndef _WIN32

#include <pthread.h>
#include <time.h>

#include "platform/thread.h"

namespace flotilla {

// The mutex lives in Lock's raw storage and the thread id in a void*, so these checks stop the
// build wherever either would not fit.
static_assert(sizeof(pthread_mutex_t) <= sizeof(Lock::storage), "Lock too small for pthread_mutex_t");
static_assert(sizeof(pthread_t) <= sizeof(void*), "Thread::handle too small for pthread_t");

namespace {

pthread_mutex_t* Mutex(Lock* lock) { return reinterpret_cast<pthread_mutex_t*>(lock->storage); }

// It is handed the Thread itself, so body and argument must be set before pthread_create runs and
// the Thread must outlive the thread.
void* Trampoline(void* p) {
    Thread* thread = static_cast<Thread*>(p);
    thread->body(thread->argument);
    return nullptr;
}

}  // namespace

void LockInit(Lock* lock) { pthread_mutex_init(Mutex(lock), nullptr); }
void LockDestroy(Lock* lock) { pthread_mutex_destroy(Mutex(lock)); }
void LockAcquire(Lock* lock) { pthread_mutex_lock(Mutex(lock)); }
void LockRelease(Lock* lock) { pthread_mutex_unlock(Mutex(lock)); }

bool ThreadStart(Thread* thread, void (*body)(void*), void* argument) {
    thread->body = body;
    thread->argument = argument;
    pthread_t id;
    if (pthread_create(&id, nullptr, &Trampoline, thread) != 0) return false;
    thread->handle = reinterpret_cast<void*>(id);
    thread->running = true;
    return true;
}

void ThreadJoin(Thread* thread) {
    if (!thread->running) return;
    pthread_join(reinterpret_cast<pthread_t>(thread->handle), nullptr);
    thread->running = false;
    thread->handle = nullptr;
}

void SleepMs(int ms) {
    // Splits milliseconds into seconds and nanoseconds, e.g. 1500 gives 1 s and 500000000 ns; an
    // interrupted nanosleep writes the remainder back into t, so the loop sleeps only what is
    // left.
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

long long MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // e.g. 2 s and 345678901 ns give 2000 + 345 = 2345 ms.
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace flotilla

#endif  // !_WIN32
