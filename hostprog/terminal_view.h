// hostprog/terminal_view.h — the interactive run's view: the page drawn in the terminal, keys passed to it.
#pragma once

#include <chrono>

namespace hostprog {

class TerminalView {
public:
    // readKeys: take keys from standard input (false when a script reads it).
    TerminalView(bool readKeys, bool virtualClock);
    ~TerminalView();
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    // Called after every frame: passes waiting keys to display 0's page and redraws a few times a
    // second. False when the user pressed q.
    bool Tick();
    // Draws display 0's page now.
    void Redraw();

private:
    bool HandleKeys();
    bool readKeys_;
    bool virtualClock_;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// Host keyboard code of a terminal key that the page acts on (5, 8, R, C, V), else 0.
unsigned HostKeyCode(char key);

// Puts the terminal back as it was (cooked mode, cursor shown, main screen). Safe to call from a
// signal handler and more than once.
void RestoreTerminal();

}  // namespace hostprog
