// hostprog/scenario.cpp — parser of scenario files: an optional EPOCH, VESSEL blocks with BODY, POS, VEL, ORI, AVEL,
// PORTS, LANDED, FOCUS.
#include "hostprog/scenario.h"

#include <set>
#include <sstream>

#include "hostprog/text_util.h"

namespace hostprog {

namespace {

// Holds the vessel read so far between VESSEL and END. seen lets a keyword that is given twice in
// one block be refused.
struct Block {
    ScenarioVessel v;
    std::set<std::string> seen;  // keywords already given in this block
};

// Always returns false, so a caller can report an error and stop in one step with return
// Fail(...).
bool Fail(ScenarioError& error, int line, const std::string& message) {
    error.line = line;
    error.message = message;
    return false;
}

// Reads "KEY x y z" into a vector.
bool ReadVector(const std::vector<std::string>& words, VECTOR3& out, std::string& why) {
    // words[0] is the keyword and exactly three numbers must follow; "POS 1 2" gives "POS needs 3
    // numbers, got 2".
    if (words.size() != 4) {
        why = words[0] + " needs 3 numbers, got " + std::to_string(words.size() - 1);
        return false;
    }
    double v[3];
    for (int i = 0; i < 3; ++i) {
        if (!ParseFinite(words[i + 1], v[i])) {
            why = words[0] + ": '" + words[i + 1] + "' is not a finite number";
            return false;
        }
    }
    // out is written only after all three numbers parse, so a failed line leaves the vector
    // unchanged.
    out = VECTOR3{v[0], v[1], v[2]};
    return true;
}

// One keyword line inside a block.
bool BlockLine(Block& b, const std::vector<std::string>& words, std::string& why) {
    const std::string& key = words[0];
    // Only these eight keywords are recorded for the repeat check. VESSEL and unknown words go on
    // to their own errors below. The keyword is recorded before its value is checked.
    if (key == "BODY" || key == "POS" || key == "VEL" || key == "ORI" || key == "AVEL" || key == "PORTS" ||
        key == "LANDED" || key == "FOCUS") {
        if (!b.seen.insert(key).second) {
            why = key + " given twice for vessel " + b.v.vessel.name;
            return false;
        }
    }
    sim::NewVessel& v = b.v.vessel;
    if (key == "BODY") {
        if (words.size() != 2) {
            why = "BODY needs one body name";
            return false;
        }
        // The body must already be known to the host when the file is parsed; a name that
        // sim::Body does not resolve is refused here.
        if (!sim::Body(words[1].c_str())) {
            why = "unknown body '" + words[1] + "'";
            return false;
        }
        v.body = words[1];
        return true;
    }
    if (key == "POS") return ReadVector(words, v.pos, why);
    if (key == "VEL") return ReadVector(words, v.vel, why);
    if (key == "ORI") return ReadVector(words, v.ori, why);
    if (key == "AVEL") return ReadVector(words, v.avel, why);
    if (key == "PORTS") {
        long long n = 0;
        // Both the count of words and the range 0 to kMaxPorts are checked. For example, "PORTS
        // 65" is refused.
        if (words.size() != 2 || !ParseInt(words[1], 0, kMaxPorts, n)) {
            why = "PORTS needs a whole number from 0 to " + std::to_string(kMaxPorts);
            return false;
        }
        v.ports = static_cast<int>(n);
        return true;
    }
    if (key == "LANDED" || key == "FOCUS") {
        if (words.size() != 1) {
            why = key + " takes no value";
            return false;
        }
        // LANDED goes into the vessel description passed to the host, while FOCUS stays on the
        // scenario entry.
        if (key == "LANDED") v.landed = true;
        else b.v.focus = true;
        return true;
    }
    // A VESSEL line inside an open block means the previous block had no END, so the message names
    // the open vessel.
    if (key == "VESSEL") {
        why = "VESSEL inside the block of " + v.name + " (missing END?)";
        return false;
    }
    why = "unknown keyword '" + key + "'";
    return false;
}

}  // namespace

// names spans the whole file, so a duplicate is caught at the second VESSEL line. focusLine holds
// the VESSEL line of the first FOCUS vessel; zero means none so far, because lines count from 1.
// out is reset first, and vessels that were closed before a failing line stay in it.
bool ParseScenario(std::istream& in, Scenario& out, ScenarioError& error) {
    out = Scenario{};
    std::set<std::string> names;
    bool inBlock = false;
    Block block;
    int focusLine = 0;
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // A name holding a zero byte would reach the host cut short, as another vessel's name.
        if (raw.find('\0') != std::string::npos) return Fail(error, lineNo, "zero byte in the line");
        // Everything from the first '#' is a comment, so a name or value cannot contain '#'.
        size_t hash = raw.find('#');
        std::vector<std::string> words = SplitWords(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (words.empty()) continue;
        const std::string& key = words[0];
        // EPOCH is read only outside blocks; inside a block it reaches BlockLine and is refused as
        // an unknown keyword. out.utc also serves as the flag that EPOCH was already given.
        if (!inBlock && key == "EPOCH") {
            if (out.utc) return Fail(error, lineNo, "EPOCH given twice");
            if (words.size() != 2 || !ParseFinite(words[1], out.epoch) || out.epoch < 0)
                return Fail(error, lineNo, "EPOCH needs a number of seconds since 1970-01-01 00:00 UTC");
            out.utc = true;
            continue;
        }
        if (!inBlock) {
            if (key != "VESSEL") return Fail(error, lineNo, "'" + key + "' outside a VESSEL block");
            if (words.size() != 3) return Fail(error, lineNo, "VESSEL needs a name and a class");
            if (!names.insert(words[1]).second) return Fail(error, lineNo, "duplicate vessel name '" + words[1] + "'");
            // Resetting the block clears the previous block's seen set, so the keyword checks
            // restart for each vessel.
            block = Block{};
            block.v.vessel.name = words[1];
            block.v.vessel.cls = words[2];
            block.v.line = lineNo;
            inBlock = true;
            continue;
        }
        if (key == "END") {
            if (words.size() != 1) return Fail(error, lineNo, "END takes no value");
            // POS is the only required keyword; the other fields keep their NewVessel defaults.
            if (!block.seen.count("POS")) return Fail(error, lineNo, "POS missing for vessel " + block.v.vessel.name);
            if (block.v.focus) {
                if (focusLine) return Fail(error, lineNo, "a second FOCUS vessel (the first is on line " +
                                                              std::to_string(focusLine) + ")");
                focusLine = block.v.line;
                // The focus index is the vessel's position in the list before it is pushed, so the
                // first block gets 0. Without FOCUS, focusIndex stays at 0.
                out.focusIndex = static_cast<int>(out.vessels.size());
            }
            out.vessels.push_back(block.v);
            inBlock = false;
            continue;
        }
        std::string why;
        if (!BlockLine(block, words, why)) return Fail(error, lineNo, why);
    }
    // When input ends inside a block, the error is reported at the last line read.
    if (inBlock) return Fail(error, lineNo, "missing END for vessel " + block.v.vessel.name);
    if (out.vessels.empty()) return Fail(error, lineNo > 0 ? lineNo : 1, "no VESSEL block");
    return true;
}

bool ParseScenarioText(const std::string& text, Scenario& out, ScenarioError& error) {
    std::istringstream in(text);
    return ParseScenario(in, out, error);
}

}  // namespace hostprog
