// hostprog/script.cpp — parser of script lines: one small reader per command.
#include "hostprog/script.h"

#include <sstream>

#include "hostprog/text_util.h"

namespace hostprog {

namespace {

typedef std::vector<std::string> Words;

// Counts the words after the command word, from lo to hi inclusive. When the count is outside that
// range, error gets the usage text.
bool Count(const Words& w, size_t lo, size_t hi, const char* usage, std::string& error) {
    if (w.size() - 1 < lo || w.size() - 1 > hi) {
        error = std::string("usage: ") + usage;
        return false;
    }
    return true;
}

// A day of host time is far beyond any test or demo; a larger figure is a slip (1e300 would run until killed).
constexpr double kLongestWait = 86400;

// Accepts a finite number from 0 to 86400 inclusive; anything else sets error and returns false.
bool Seconds(const std::string& word, double& out, std::string& error) {
    if (!ParseFinite(word, out) || out < 0) {
        error = "'" + word + "' is not a number of seconds >= 0";
        return false;
    }
    if (out > kLongestWait) {
        error = "'" + word + "' seconds is longer than a day (86400 s at most)";
        return false;
    }
    return true;
}

// The host's keyboard codes (scan codes): the main block, F11 and F12, and the extended keys (keypad
// Enter and /, right Ctrl and Alt, Print, Pause, the arrows and the block above them, the Windows keys).
bool IsHostKeyCode(long long k) {
    static const struct {
        int first, last;
    } ranges[] = {{0x01, 0x53}, {0x56, 0x58}, {0x9C, 0x9D}, {0xB5, 0xB5}, {0xB7, 0xB8}, {0xC5, 0xC5},
                  {0xC7, 0xC9}, {0xCB, 0xCB}, {0xCD, 0xCD}, {0xCF, 0xD3}, {0xDB, 0xDD}};
    // Each range is inclusive at both ends and is checked in turn. A code outside every range is
    // refused.
    for (const auto& r : ranges)
        if (k >= r.first && k <= r.last) return true;
    return false;
}

bool Display(const Words& w, int& out, std::string& error) {
    long long d = 0;
    // The display word is optional; without it, d stays 0, so display 0 is used. A given word must
    // lie from 0 to kScriptDisplays - 1.
    if (w.size() > 1 && !ParseInt(w[1], 0, kScriptDisplays - 1, d)) {
        error = "display must be 0 to " + std::to_string(kScriptDisplays - 1) + ", got '" + w[1] + "'";
        return false;
    }
    out = static_cast<int>(d);
    return true;
}

bool Port(const std::string& word, UINT& out, std::string& error) {
    long long p = 0;
    // Only the range from 0 to 1000000 is checked here.
    if (!ParseInt(word, 0, 1000000, p)) {
        error = "'" + word + "' is not a port number";
        return false;
    }
    out = static_cast<UINT>(p);
    return true;
}

// wait-log TEXT SECONDS: the text is everything between the command and the last word.
bool WaitLogLine(const std::string& line, Command& c, std::string& error) {
    // Example: for "wait-log dock done 5", start is the space after the command word, lastStart is
    // where "5" begins, the text between is trimmed to "dock done", and "5" is read as the
    // seconds. Spaces inside the text are kept. "wait-log 5" leaves only blanks before the last
    // word and is refused, and a trailing '\r' is ignored.
    const char* usage = "usage: wait-log TEXT SECONDS";
    size_t start = line.find_first_not_of(" \t");
    start = line.find_first_of(" \t", start);  // end of the command word
    size_t last = line.find_last_not_of(" \t\r");
    if (start == std::string::npos || last == std::string::npos || last < start) {
        error = usage;
        return false;
    }
    size_t lastStart = line.find_last_of(" \t", last) + 1;
    if (lastStart <= start) {
        error = usage;
        return false;
    }
    std::string text = line.substr(start, lastStart - start);
    size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
    if (a == std::string::npos) {
        error = usage;
        return false;
    }
    c.text = text.substr(a, b - a + 1);
    return Seconds(line.substr(lastStart, last - lastStart + 1), c.seconds, error);
}

// Dispatches on the first word. The raw line is passed along because wait-log needs the spacing
// inside its text, which the split words have lost.
bool ParseWords(const std::string& line, const Words& w, Command& c, std::string& error) {
    const std::string& cmd = w[0];
    if (cmd == "advance") {
        c.op = Op::Advance;
        return Count(w, 1, 1, "advance SECONDS", error) && Seconds(w[1], c.seconds, error);
    }
    if (cmd == "key") {
        c.op = Op::Key;
        long long k = 0;
        if (!Count(w, 1, 1, "key CODE", error)) return false;
        // Any value up to 32 bits is accepted as a number, and then the host's code table narrows
        // it.
        if (!ParseInt(w[1], 0, 0xFFFFFFFFLL, k)) {
            error = "'" + w[1] + "' is not a key code";
            return false;
        }
        if (!IsHostKeyCode(k)) {
            error = "'" + w[1] + "' is not a host key code (the page's keys are 6, 9, 19, 46 and 47)";
            return false;
        }
        c.key = static_cast<DWORD>(k);
        return true;
    }
    if (cmd == "open" || cmd == "close" || cmd == "page") {
        c.op = cmd == "open" ? Op::Open : cmd == "close" ? Op::Close : Op::Page;
        std::string usage = cmd + " [DISPLAY]";
        return Count(w, 0, 1, usage.c_str(), error) && Display(w, c.display, error);
    }
    if (cmd == "focus" || cmd == "land" || cmd == "lift" || cmd == "delete") {
        c.op = cmd == "focus" ? Op::Focus : cmd == "land" ? Op::Land : cmd == "lift" ? Op::Lift : Op::Delete;
        std::string usage = cmd + " VESSEL";
        if (!Count(w, 1, 1, usage.c_str(), error)) return false;
        c.vessel = w[1];
        return true;
    }
    if (cmd == "thrust") {
        c.op = Op::Thrust;
        if (!Count(w, 3, 3, "thrust VESSEL GROUP LEVEL", error)) return false;
        c.vessel = w[1];
        if (!ParseGroup(w[2], c.group)) {
            error = "unknown thruster group '" + w[2] + "'";
            return false;
        }
        // The level must be a finite number from 0 to 1 inclusive.
        if (!ParseFinite(w[3], c.level) || c.level < 0 || c.level > 1) {
            error = "thrust level must be a number from 0 to 1, got '" + w[3] + "'";
            return false;
        }
        return true;
    }
    if (cmd == "dock") {
        c.op = Op::Dock;
        if (!Count(w, 3, 3, "dock VESSEL PORT OTHER", error)) return false;
        c.vessel = w[1];
        c.other = w[3];
        return Port(w[2], c.port, error);
    }
    if (cmd == "undock") {
        c.op = Op::Undock;
        if (!Count(w, 2, 2, "undock VESSEL PORT", error)) return false;
        c.vessel = w[1];
        return Port(w[2], c.port, error);
    }
    if (cmd == "state" || cmd == "quit" || cmd == "end-session" || cmd == "pause" || cmd == "resume" ||
        cmd == "reload") {
        // These commands take no arguments; the command word itself serves as the usage text.
        c.op = cmd == "state" ? Op::State : cmd == "quit" ? Op::Quit : cmd == "end-session" ? Op::EndSession
               : cmd == "pause" ? Op::Pause : cmd == "resume" ? Op::Resume : Op::Reload;
        return Count(w, 0, 0, cmd.c_str(), error);
    }
    if (cmd == "start-session") {
        c.op = Op::StartSession;
        if (!Count(w, 0, 1, "start-session [FILE]", error)) return false;
        // The file name is optional; without it, c.text stays empty.
        if (w.size() > 1) c.text = w[1];
        return true;
    }
    if (cmd == "snapshot") {
        c.op = Op::Snapshot;
        if (!Count(w, 1, 2, "snapshot FILE [DISPLAY]", error)) return false;
        c.text = w[1];
        // Dropping the command word puts the display at index 1 of rest, where Display reads it.
        // For example, "snapshot a.ppm 1" gives rest {"a.ppm", "1"} and display 1.
        Words rest(w.begin() + 1, w.end());  // the display, if any, where Display() looks for it
        return Display(rest, c.display, error);
    }
    if (cmd == "wait-log") {
        c.op = Op::WaitLog;
        return WaitLogLine(line, c, error);
    }
    error = "unknown command '" + cmd + "'";
    return false;
}

}  // namespace

bool ParseGroup(const std::string& word, THGROUP_TYPE& out) {
    static const struct {
        const char* name;
        THGROUP_TYPE group;
    } names[] = {{"main", THGROUP_MAIN},         {"retro", THGROUP_RETRO},     {"hover", THGROUP_HOVER},
                 {"up", THGROUP_ATT_UP},         {"down", THGROUP_ATT_DOWN},   {"left", THGROUP_ATT_LEFT},
                 {"right", THGROUP_ATT_RIGHT},   {"forward", THGROUP_ATT_FORWARD}, {"back", THGROUP_ATT_BACK}};
    // Names are tried first; otherwise the word is read as a group number from 0 to THGROUP_COUNT
    // - 1.
    for (const auto& n : names) {
        if (word == n.name) {
            out = n.group;
            return true;
        }
    }
    long long g = 0;
    if (!ParseInt(word, 0, THGROUP_COUNT - 1, g)) return false;
    out = static_cast<THGROUP_TYPE>(g);
    return true;
}

bool ParseCommand(const std::string& line, int lineNo, Command& out, bool& empty, std::string& error) {
    Words w = SplitWords(line);
    // A line counts as a comment only when its first word starts with '#'. A '#' later in the line
    // is part of the command words.
    empty = w.empty() || w[0][0] == '#';
    if (empty) return true;
    // Each command starts from a fresh Command, so fields from an earlier line never carry over,
    // and the line number is kept for later messages.
    out = Command{};
    out.line = lineNo;
    return ParseWords(line, w, out, error);
}

// Commands are appended to out, which is not cleared first. Parsing stops at the first bad line,
// and the commands before it remain in out. errorLine is set only on failure.
bool ParseScript(const std::string& text, std::vector<Command>& out, int& errorLine, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        Command c;
        bool empty = false;
        if (!ParseCommand(line, lineNo, c, empty, error)) {
            errorLine = lineNo;
            return false;
        }
        if (!empty) out.push_back(c);
    }
    return true;
}

}  // namespace hostprog
