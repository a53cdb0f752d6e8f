// platform/thread.h — the module's one background thread and the lock it shares with the frame thread:
// POSIX threads, or Win32 threads under _WIN32. No C++ standard library.
#pragma once

namespace flotilla {

// A mutual-exclusion lock; storage for the system's own object. Init before use, Destroy after the last.
struct Lock {
    alignas(16) unsigned char storage[64];
};
void LockInit(Lock* lock);
void LockDestroy(Lock* lock);
void LockAcquire(Lock* lock);
void LockRelease(Lock* lock);

// Holds a lock for one scope.
class Locked {
public:
    explicit Locked(Lock* lock) : lock_(lock) { LockAcquire(lock_); }
    ~Locked() { LockRelease(lock_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Lock* lock_;
};

// A running thread; running is false before ThreadStart and after ThreadJoin.
struct Thread {
    void* handle = nullptr;
    void (*body)(void*) = nullptr;
    void* argument = nullptr;
    bool running = false;
};
// Runs body(argument) on a new thread; false when the system refuses one.
bool ThreadStart(Thread* thread, void (*body)(void*), void* argument);
// Waits until the thread has ended. Safe inside the system's unload notification: on Windows the thread ends
// without the thread-detach notifications that would need the loader lock the unloading thread holds.
void ThreadJoin(Thread* thread);

void SleepMs(int ms);
// A steady clock in milliseconds (never steps), for timing on the background thread, which must not call
// the host.
long long MonotonicMs();

}  // namespace flotilla
