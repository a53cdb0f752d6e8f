// hostprog/session_panel.h — the flight view's session panel: every other user's copy in the scene with its
// owner, class, distance and how long ago the host last placed it; and the warning before key V tracks one.
#pragma once

#include <chrono>
#include <ios>
#include <map>
#include <string>
#include <vector>

#include "hostprog/scene_info.h"

namespace hostprog {

struct SessionRow {
    std::string nick;         // the copy's name, which is its owner's nickname
    std::string cls;
    bool relative = false;    // same body as the focus vessel: the distance is known
    double distance = 0;      // m from the focus vessel
    double age = 0;           // s since the host last placed the copy (made it or set its state)
    double period = 0;        // the owner's send period, as the placements show it
    bool stale = false;       // not placed for more than two of those periods
    bool left = false;        // its owner left the session (the module said so); the copy stays
};

// An owner sends every 60 s in client mode and every 20 s in server mode, and more often while thrusting
// or when polled, so gaps only ever fall short of the period. The period is taken as 20 s once at least
// three gaps have been seen and none was longer than 25 s, else 60 s.
double OwnerPeriod(int gaps, double longestGap);

// Follows the host's records of the module's placements, "create NAME CLASS" and "state NAME", and the
// module's log (flotilla.log in the working directory) for users who left: "NAME left (...)".
class SessionWatch {
public:
    // Reads the records and log lines made since the last call; now (the host clock) stands for the time they
    // were made, so call it often (the view does at every redraw).
    void Update(double now);
    // Every remote copy that exists, in the host's order, seen from the focus vessel.
    std::vector<SessionRow> Rows(const RemoteCopies& remote, double now) const;

private:
    struct Placements {
        double last = 0;
        double longestGap = 0;
        int gaps = 0;
    };
    // Reads the log's lines added since the last call.
    void ReadLog();

    std::map<std::string, Placements> copies_;
    std::map<std::string, bool> left_;  // by copy name: its owner left and has not placed it since
    size_t seen_ = 0;
    std::streamoff logRead_ = 0;
    std::string logPartial_;
};

struct PanelLine {
    std::string text;
    bool stale = false;
    bool header = false;
};
// The panel's lines: a header, then two lines for each copy (owner, class, distance; then the age).
std::vector<PanelLine> SessionLines(const std::vector<SessionRow>& rows);

// Key V tracks the focus vessel and sends its state as the user's own. When the focus is another user's
// copy, the first press only warns; a second press within a few seconds goes through.
class TrackGuard {
public:
    // True when the key may go to the page; otherwise status holds the warning.
    bool Allow(RemoteCopies& remote, std::string& status);

private:
    std::string warned_;  // the copy the last warning was about
    std::chrono::steady_clock::time_point at_{};
};

}  // namespace hostprog
