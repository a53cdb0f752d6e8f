// platform/thread_win32.cpp — the background thread, lock and steady clock on Windows (kernel32 only).
#ifdef _WIN32

#include <windows.h>

#include "platform/thread.h"

namespace flotilla {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(Lock::storage), "Lock too small for CRITICAL_SECTION");

namespace {

CRITICAL_SECTION* Section(Lock* lock) { return reinterpret_cast<CRITICAL_SECTION*>(lock->storage); }

// A thread's normal exit runs the system's thread-detach notifications under the loader lock, which an
// unloading module's caller holds while the module joins its thread: that exit would wait for ever. The
// thread ends itself without notifications instead (TerminateThread), so its handle is set as soon as it is
// gone; and it never runs module code again, so the module may be unmapped at once after the join.
DWORD WINAPI Trampoline(void* p) {
    Thread* thread = static_cast<Thread*>(p);
    thread->body(thread->argument);
    TerminateThread(GetCurrentThread(), 0);
    return 0;
}

}  // namespace

void LockInit(Lock* lock) { InitializeCriticalSection(Section(lock)); }
void LockDestroy(Lock* lock) { DeleteCriticalSection(Section(lock)); }
void LockAcquire(Lock* lock) { EnterCriticalSection(Section(lock)); }
void LockRelease(Lock* lock) { LeaveCriticalSection(Section(lock)); }

bool ThreadStart(Thread* thread, void (*body)(void*), void* argument) {
    thread->body = body;
    thread->argument = argument;
    thread->handle = CreateThread(nullptr, 64 * 1024, &Trampoline, thread, 0, nullptr);
    if (!thread->handle) return false;
    thread->running = true;
    return true;
}

// Also at process exit, when the system has ended the thread before the unload notification.
void ThreadJoin(Thread* thread) {
    if (!thread->running) return;
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    thread->handle = nullptr;
    thread->running = false;
}

void SleepMs(int ms) { Sleep(static_cast<DWORD>(ms)); }

long long MonotonicMs() { return static_cast<long long>(GetTickCount64()); }

}  // namespace flotilla

#endif  // _WIN32
