// hostprog/terminal_view.cpp — ANSI 24-bit colour rendering of the page, raw keyboard input, terminal restore.
#include "hostprog/terminal_view.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/sim.h"

namespace hostprog {

namespace {

// Tick redraws at most once per 200 ms, so up to five times a second. HandleKeys clears lastDraw_
// after a key so that the next Tick draws at once.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

// These live at file scope so that RestoreTerminal can reach them from atexit and from the crash
// handler. The volatile sig_atomic_t flags make each restore step run once, however many times
// RestoreTerminal is called.
struct termios savedTermios;
volatile std::sig_atomic_t rawActive = 0;
volatile std::sig_atomic_t screenActive = 0;

// Uses write() rather than stdio so that it can run inside a signal handler. It loops over partial
// writes and gives up on an error or a zero-byte write, dropping the rest.
void WriteAll(const char* s, size_t n) {
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

void WriteText(const char* s) {
    size_t n = 0;
    while (s[n]) ++n;
    WriteAll(s, n);
}

// A crash still leaves a usable terminal: restore, then die by the same signal.
void CrashHandler(int sig) {
    RestoreTerminal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void InstallCrashHandlers() {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, CrashHandler);
}

// The COLORREF's low byte becomes red, the next green, the third blue. For example, 0x0000FF gives
// "\x1b[38;2;255;0;0m".
std::string AnsiColour(COLORREF c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1b[38;2;%u;%u;%um", static_cast<unsigned>(c & 0xFF),
                  static_cast<unsigned>((c >> 8) & 0xFF), static_cast<unsigned>((c >> 16) & 0xFF));
    return buf;
}

// Control bytes and DEL become spaces, so page text cannot send its own escape sequences or break
// a line.
std::string Printable(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return s;
}

}  // namespace

// Resets attributes, shows the cursor and leaves the alternate screen first, then restores stdin's
// saved modes.
void RestoreTerminal() {
    if (screenActive) {
        WriteText("\x1b[0m\x1b[?25h\x1b[?1049l");
        screenActive = 0;
    }
    if (rawActive) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTermios);
        rawActive = 0;
    }
}

// Upper and lower case of a letter give the same code.
unsigned HostKeyCode(char key) {
    switch (key) {
    case '5': return 6;
    case '8': return 9;
    case 'r': case 'R': return 19;
    case 'c': case 'C': return 46;
    case 'v': case 'V': return 47;
    default: return 0;
    }
}

TerminalView::TerminalView(bool readKeys, bool virtualClock) : readKeys_(readKeys), virtualClock_(virtualClock) {
    // Restores the terminal on exit paths that skip the destructor, such as exit() elsewhere.
    std::atexit(RestoreTerminal);
    InstallCrashHandlers();
    if (readKeys_ && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedTermios) == 0) {
        struct termios raw = savedTermios;
        // Keys arrive one at a time without echo; Ctrl-C still raises SIGINT.
        raw.c_lflag &= ~(ICANON | ECHO);
        // With VMIN and VTIME both 0, read() returns at once even when no byte is waiting.
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0) rawActive = 1;
    } else {
        // Piped input is still read as keys. A terminal whose modes could not be read or set gets
        // no key reading.
        readKeys_ = readKeys_ && !isatty(STDIN_FILENO);
    }
    // Switches to the alternate screen, hides the cursor and clears it.
    WriteText("\x1b[?1049h\x1b[?25l\x1b[2J");
    screenActive = 1;
}

TerminalView::~TerminalView() { RestoreTerminal(); }

bool TerminalView::HandleKeys() {
    while (readKeys_) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // Zero timeout: the loop drains every waiting byte and never blocks the frame.
        if (poll(&p, 1, 0) <= 0) break;
        char c;
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n <= 0) {
            readKeys_ = false;  // end of input: no more keys
            break;
        }
        if (c == 'q' || c == 'Q') return false;
        unsigned code = HostKeyCode(c);
        if (code) {
            sim::Key(0, code);
            lastDraw_ = {};  // show the key's effect at once
        }
    }
    return true;
}

bool TerminalView::Tick() {
    if (!HandleKeys()) return false;
    auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ >= kRedrawInterval) {
        lastDraw_ = now;
        Redraw();
    }
    return true;
}

void TerminalView::Redraw() {
    // Each line ends with erase-to-end-of-line, so a shorter new text leaves no old characters.
    // The final \x1b[J clears below the footer. The whole frame goes out in one WriteAll.
    std::string out = "\x1b[H\x1b[0m";
    const Surface* s = sim::Draw(0);
    if (!s) {
        out += "\x1b[1m(no page open on display 0)\x1b[0m\x1b[K\r\n\x1b[J";
    } else {
        out += "\x1b[1;37m" + Printable(s->title) + "\x1b[0m\x1b[K\r\n";
        for (const TextRun& run : s->runs) out += AnsiColour(run.colour) + Printable(run.text) + "\x1b[0m\x1b[K\r\n";
    }
    char footer[128];
    std::snprintf(footer, sizeof footer, "\x1b[0m\x1b[K\r\n\x1b[2mt=%.1f s%s   5 send  8 poll  R rejoin  C  V switch  q quit\x1b[0m\x1b[K\x1b[J",
                  sim::Now(), virtualClock_ ? " (virtual)" : "");
    out += footer;
    WriteAll(out.data(), out.size());
}

}  // namespace hostprog
