// hostprog/session_panel.cpp — who else is in the session, as the host sees their copies, and the guard on key V.
#include "hostprog/session_panel.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "hostprog/text_util.h"
#include "sim/sim.h"

namespace hostprog {

namespace {

constexpr double kClientPeriod = 60;
constexpr double kServerPeriod = 20;
constexpr double kLongestServerGap = 25;  // a 20 s sender's gap, with room for frames and network
constexpr int kGapsToJudge = 3;
// The second V press is let through only if it comes no more than this long after the warning;
// Allow compares with <=, so a press at exactly 5 s still counts.
constexpr auto kConfirmWindow = std::chrono::seconds(5);

// Straight-line distance between the two positions. It means something only when both statuses
// share a reference body, which Rows checks before calling it.
double Distance(const VESSELSTATUS& a, const VESSELSTATUS& b) {
    double x = a.position.x - b.position.x, y = a.position.y - b.position.y, z = a.position.z - b.position.z;
    return std::sqrt(x * x + y * y + z * z);
}

// Floors rather than rounds. Under 120 s it shows whole seconds, else whole minutes: 119.7 gives
// "119 s", 185 gives "3 min".
std::string Age(double seconds) {
    char buf[32];
    if (seconds < 120) std::snprintf(buf, sizeof buf, "%.0f s", std::floor(seconds));
    else std::snprintf(buf, sizeof buf, "%.0f min", std::floor(seconds / 60));
    return buf;
}

}  // namespace

// Fewer than three gaps always gives 60 s, however short they were. For example, gaps=3 with a
// longest gap of 22 gives 20; gaps=2 with a longest of 15 gives 60; gaps=5 with a longest of 30
// gives 60.
double OwnerPeriod(int gaps, double longestGap) {
    return gaps >= kGapsToJudge && longestGap <= kLongestServerGap ? kServerPeriod : kClientPeriod;
}

// The module's console lines are its log's lines, each a quoted piece: "\"bob left (Quit: bye)\"".
void SessionWatch::ReadLog() {
    std::ifstream in("flotilla.log", std::ios::binary);
    if (!in) return;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < logRead_) {  // emptied (the module loaded again): read it from the start
        logRead_ = 0;
        logPartial_.clear();
    }
    // Nothing was appended since the last call, so the read is skipped.
    if (size == logRead_) return;
    in.seekg(logRead_);
    std::string chunk(static_cast<size_t>(size - logRead_), '\0');
    in.read(&chunk[0], static_cast<std::streamsize>(chunk.size()));
    // logRead_ advances only by the bytes that actually arrived, so a short read is picked up
    // again on the next call.
    chunk.resize(static_cast<size_t>(in.gcount()));
    logRead_ += static_cast<std::streamoff>(chunk.size());
    logPartial_ += chunk;
    size_t start = 0;
    // Only complete lines are examined; the unterminated tail stays in logPartial_ until its
    // newline comes.
    for (size_t nl; (nl = logPartial_.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = logPartial_.substr(start, nl - start);
        size_t mark = line.find(" left (");
        // The name is what lies between the opening quote and " left (", so "\"bob left (Quit:
        // bye)\"" marks left_["bob"]; a line with no name before the mark is ignored.
        if (line.size() > 1 && line[0] == '"' && mark != std::string::npos && mark > 1)
            left_[line.substr(1, mark - 1)] = true;
    }
    logPartial_.erase(0, start);
}

void SessionWatch::Update(double now) {
    // The log is read before the placements. A create or state record handled in this same call
    // therefore clears a left mark the log has just set.
    ReadLog();
    const std::vector<std::string>& events = sim::Events();
    // seen_ indexes sim::Events(). When it restarts at 0, the remaining records count again as
    // placements made now.
    if (events.size() < seen_) seen_ = 0;  // the host dropped old records: read what is left again
    for (; seen_ < events.size(); ++seen_) {
        std::vector<std::string> w = SplitWords(events[seen_]);
        if (w.size() < 2 || (w[0] != "create" && w[0] != "state")) continue;
        left_.erase(w[1]);  // placed again: its owner is back
        auto found = copies_.find(w[1]);
        if (found == copies_.end()) {
            // A first sighting only records the time; no gap is counted until the copy is placed
            // again.
            copies_[w[1]].last = now;
            continue;
        }
        Placements& p = found->second;
        // A copy made again (the receiver does that for a landed vessel) in the same moment is one placement.
        if (now - p.last > 0.5) {
            p.longestGap = std::max(p.longestGap, now - p.last);
            ++p.gaps;
        }
        p.last = now;
    }
}

std::vector<SessionRow> SessionWatch::Rows(const RemoteCopies& remote, double now) const {
    std::vector<SessionRow> rows;
    VESSEL* focus = oapiGetFocusInterface();
    VESSELSTATUS fs = sim::Status(focus ? focus->GetHandle() : nullptr);
    DWORD n = oapiGetVesselCount();
    for (DWORD i = 0; i < n; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (!h || !oapiIsVessel(h)) continue;
        VESSEL* v = oapiGetVesselInterface(h);
        SessionRow row;
        row.nick = v->GetName();
        if (!remote.Contains(row.nick)) continue;
        row.cls = v->GetClassNameA();
        VESSELSTATUS s = sim::Status(h);
        // The distance is filled in only with a focus vessel on the same reference body; otherwise
        // the row shows "other body".
        row.relative = focus && s.referenceBody == fs.referenceBody;
        if (row.relative) row.distance = Distance(s, fs);
        auto found = copies_.find(row.nick);
        // A copy with no recorded placement shows age 0 and the 60 s period.
        double last = found != copies_.end() ? found->second.last : now;
        row.age = std::max(0.0, now - last);
        row.period = found != copies_.end() ? OwnerPeriod(found->second.gaps, found->second.longestGap) : kClientPeriod;
        // With a 20 s period a copy turns stale after more than 40 s, for example at an age of 41;
        // with 60 s it turns stale after more than 120 s.
        row.stale = row.age > 2 * row.period;
        row.left = left_.count(row.nick) != 0;
        rows.push_back(row);
    }
    return rows;
}

std::vector<PanelLine> SessionLines(const std::vector<SessionRow>& rows) {
    std::vector<PanelLine> lines;
    char buf[128];
    std::snprintf(buf, sizeof buf, "SESSION  %zu other user%s", rows.size(), rows.size() == 1 ? "" : "s");
    lines.push_back({buf, false, true});
    if (rows.empty()) lines.push_back({"  no other user's vessel yet", false, false});
    for (const SessionRow& r : rows) {
        std::string dist = r.relative ? FormatDistance(r.distance) : "other body";
        std::snprintf(buf, sizeof buf, "%-10.10s %-13.13s %11s", r.nick.c_str(), r.cls.c_str(), dist.c_str());
        // The first line is marked only by staleness. The age line is also marked when the owner
        // left.
        lines.push_back({buf, r.stale, false});
        std::string age = "  placed " + Age(r.age) + " ago";
        if (r.left) age = "  LEFT - placed " + Age(r.age) + " ago";
        else if (r.stale) age += " - STALE";
        lines.push_back({age, r.stale || r.left, false});
    }
    return lines;
}

bool TrackGuard::Allow(RemoteCopies& remote, std::string& status) {
    // The remote list is refreshed first, so a copy that appeared since the last press is
    // recognised.
    remote.Update();
    VESSEL* focus = oapiGetFocusInterface();
    std::string name = focus ? focus->GetName() : "";
    if (name.empty() || !remote.Contains(name)) {
        warned_.clear();
        return true;
    }
    auto now = std::chrono::steady_clock::now();
    // A confirmed press clears the warning, so a third press on the same copy warns again.
    if (warned_ == name && now - at_ <= kConfirmWindow) {
        warned_.clear();
        return true;
    }
    // A first press, a press on a different copy, or one after the window has passed all start a
    // new warning.
    warned_ = name;
    at_ = now;
    status = name + " is another user's copy: V would send it as your vessel. V again to do so";
    return false;
}

}  // namespace hostprog
