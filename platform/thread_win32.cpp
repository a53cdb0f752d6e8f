// platform/thread_win32.cpp — the background thread, lock and steady clock on Windows (kernel32 only).
#ifdef _WIN32

#include <windows.h>

#include "platform/thread.h"

namespace flotilla {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(Lock::storage), "Lock too small for CRITICAL_SECTION");

namespace {

CRITICAL_SECTION* Section(Lock* lock) { return reinterpret_cast<CRITICAL_SECTION*>(lock->storage); }

// The thread's exit runs the system's thread-detach notifications under the loader lock, which an unloading
// module's caller holds: ThreadJoin waits for this event instead, set as the body's last act, and the thread
// then leaves through ExitThread without returning into the module.
DWORD WINAPI Trampoline(void* p) {
    Thread* thread = static_cast<Thread*>(p);
    HANDLE finished = thread->finished;
    thread->body(thread->argument);
    SetEvent(finished);
    ExitThread(0);
}

}  // namespace

void LockInit(Lock* lock) { InitializeCriticalSection(Section(lock)); }
void LockDestroy(Lock* lock) { DeleteCriticalSection(Section(lock)); }
void LockAcquire(Lock* lock) { EnterCriticalSection(Section(lock)); }
void LockRelease(Lock* lock) { LeaveCriticalSection(Section(lock)); }

bool ThreadStart(Thread* thread, void (*body)(void*), void* argument) {
    thread->body = body;
    thread->argument = argument;
    thread->finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!thread->finished) return false;
    thread->handle = CreateThread(nullptr, 64 * 1024, &Trampoline, thread, 0, nullptr);
    if (!thread->handle) {
        CloseHandle(thread->finished);
        thread->finished = nullptr;
        return false;
    }
    thread->running = true;
    return true;
}

void ThreadJoin(Thread* thread) {
    if (!thread->running) return;
    // At process exit the system has ended the thread before the unload notification: its handle is set then.
    HANDLE either[2] = {thread->finished, thread->handle};
    WaitForMultipleObjects(2, either, FALSE, INFINITE);
    CloseHandle(thread->finished);
    CloseHandle(thread->handle);
    thread->finished = thread->handle = nullptr;
    thread->running = false;
}

void SleepMs(int ms) { Sleep(static_cast<DWORD>(ms)); }

long long MonotonicMs() { return static_cast<long long>(GetTickCount64()); }

}  // namespace flotilla

#endif  // _WIN32
