// hostprog/flight_view.h — the interactive run's view (ncurses): the page, the scene around the focus vessel,
// the rendezvous with a target, a plot of the nearest vessels, and the keys that fly the focus vessel.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "hostprog/flight_controls.h"
#include "hostprog/options.h"
#include "hostprog/rendezvous.h"
#include "hostprog/scene_info.h"
#include "hostprog/session_panel.h"

namespace hostprog {

class FlightView {
public:
    // readKeys: take keys from standard input (false when a script reads it).
    FlightView(const Options& options, bool readKeys);
    ~FlightView();
    FlightView(const FlightView&) = delete;
    FlightView& operator=(const FlightView&) = delete;

    // Called after every frame: acts on waiting keys, ends translation pulses and redraws a few times a
    // second. False when the user pressed q.
    bool Tick();
    // Draws everything now.
    void Redraw();

private:
    struct Area {
        int top, left, rows, cols;
    };
    bool HandleKeys();
    bool HandleKey(int key);  // false for q
    void DrawPage(const Area& a);
    void DrawScene(const Area& a, const std::vector<VesselRow>& rows);
    int DrawVessels(const Area& a, const std::vector<VesselRow>& rows);
    void DrawPlot(const Area& a, const std::vector<VesselRow>& rows);
    void DrawFlightLine(int row, const std::vector<VesselRow>& rows);
    void DrawStatusLine(int row);
    void DrawSession(const Area& a);
    void DrawHelp();
    void Snapshot();

    const Options& options_;
    bool readKeys_;
    bool help_ = false;
    std::string status_;
    FlightControls controls_;
    Rendezvous rendezvous_;
    RemoteCopies remote_;
    SessionWatch session_;
    TrackGuard trackGuard_;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// Host keyboard code of a terminal key that the page acts on (5, 8, R, C, V), else 0.
unsigned HostKeyCode(int key);

// Puts the terminal back as it was (cooked mode, cursor shown, main screen). Safe to call more than once
// and when no view was ever made.
void RestoreTerminal();

}  // namespace hostprog
