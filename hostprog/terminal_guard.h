// hostprog/terminal_guard.h — gives the terminal back even when the program dies of a crash signal.
#pragma once

namespace hostprog {

// Before the screen library takes the terminal: remembers the modes of the standard streams that are
// terminals.
void SaveTerminalModes();
// After it has: remembers the terminal's own sequences that leave the full screen, show the cursor and
// reset the colours, and installs the crash handlers (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), which
// restore the terminal and then die by the same signal.
void GuardTerminal();
// The terminal was given back the ordinary way: a crash later has nothing to undo.
void ReleaseGuard();
// Async-signal-safe: writes the remembered sequences and puts the remembered modes back.
void RestoreTerminalFromSignal();

}  // namespace hostprog
