// hostprog/terminal_guard.cpp — remembered terminal modes and exit sequences, written back from a crash handler.
#include "hostprog/terminal_guard.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <initializer_list>

// term.h defines many short macros (lines, columns, ...); it stays in this file alone.
#include <curses.h>
#include <term.h>

namespace hostprog {

namespace {

constexpr int kStreams = 3;  // stdin, stdout, stderr
struct termios savedModes[kStreams];
volatile std::sig_atomic_t modeSaved[kStreams] = {0, 0, 0};
volatile std::sig_atomic_t guarded = 0;
char exitSequence[256];
size_t exitLength = 0;

void Append(const char* capability) {
    char* s = tigetstr(const_cast<char*>(capability));
    if (!s || s == reinterpret_cast<char*>(-1)) return;
    size_t n = std::strlen(s);
    if (exitLength + n >= sizeof exitSequence) return;
    std::memcpy(exitSequence + exitLength, s, n);
    exitLength += n;
}

void CrashHandler(int sig) {
    RestoreTerminalFromSignal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

void SaveTerminalModes() {
    for (int fd = 0; fd < kStreams; ++fd) modeSaved[fd] = isatty(fd) && tcgetattr(fd, &savedModes[fd]) == 0;
}

void GuardTerminal() {
    exitLength = 0;
    Append("sgr0");   // plain text
    Append("cnorm");  // cursor shown
    Append("rmkx");   // keypad back to normal
    Append("rmcup");  // back to the main screen
    guarded = 1;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, CrashHandler);
}

void ReleaseGuard() { guarded = 0; }

void RestoreTerminalFromSignal() {
    if (!guarded) return;
    guarded = 0;
    size_t done = 0;
    while (done < exitLength) {
        ssize_t w = write(STDOUT_FILENO, exitSequence + done, exitLength - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    for (int fd = 0; fd < kStreams; ++fd)
        if (modeSaved[fd]) tcsetattr(fd, TCSAFLUSH, &savedModes[fd]);
}

}  // namespace hostprog
