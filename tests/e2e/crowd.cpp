// tests/e2e/crowd.cpp — many users on one server: set-up, the wait for a complete scene, and the scene checks.
#include "crowd.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace e2e {

// %02d pads to two digits and counts from 1: i = 0 gives p01, i = 11 gives p12.
std::string CrowdNick(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "p%02d", i + 1);
    return buf;
}

// Users stand 2000 m apart along y at x = 1e9 m with zero velocity, e.g. i = 3 at y = 6000 m; the
// vessel is V plus the nickname, e.g. Vp04, and oldRule swaps in the plug-in built with the
// earlier rule.
FlightHost::Setup CrowdUser(int port, int i, const std::string& mode, bool oldRule) {
    FlightHost::Setup s;
    s.nick = CrowdNick(i);
    s.port = port;
    s.vessel = "V" + s.nick;
    s.where = OrbitPoint{Vec3{1e9, 2000.0 * i, 0}, Vec3{0, 0, 0}};
    s.motion = false;
    s.mode = mode;
    if (oldRule) s.module = kOldRulePlugin;
    return s;
}

// The returned pointer stays valid while the Crowd lives, since the unique_ptr keeps the host in
// place when the vector grows.
FlightHost* Crowd::Add(const FlightHost::Setup& setup) {
    hosts.push_back(std::make_unique<FlightHost>(setup));
    return hosts.back().get();
}

std::vector<FlightHost*> Crowd::All() const {
    std::vector<FlightHost*> all;
    for (const auto& h : hosts) all.push_back(h.get());
    return all;
}

namespace {

// Counts the other hosts that have at least one log line beginning "Parsed: " followed by the
// first five characters of their nickname and " > "; the break makes repeated lines for one user
// count once.
int CopiesOf(const FlightHost& host, const std::vector<FlightHost*>& others) {
    std::vector<std::string> log = host.Log();
    int copies = 0;
    for (const FlightHost* other : others) {
        if (other == &host) continue;
        std::string head = "Parsed: " + other->nick().substr(0, 5) + " > ";
        for (const std::string& l : log)
            if (l.rfind(head, 0) == 0) {
                ++copies;
                break;
            }
    }
    return copies;
}

}  // namespace

bool HasCopiesOf(const FlightHost& host, const std::vector<FlightHost*>& others) {
    int expected = 0;
    // Adds one per entry that is not the host, so a host absent from others must copy all of them.
    for (const FlightHost* o : others) expected += o != &host;
    return CopiesOf(host, others) == expected;
}

double WaitForEveryCopy(const std::vector<FlightHost*>& who, const std::vector<FlightHost*>& all, double limit,
                        testsupport::IrcClient& watcher, const std::string& label) {
    Stopwatch clock;
    double nextReport = 10;
    for (;;) {
        bool complete = true;
        // Stops checking at the first incomplete host.
        for (const FlightHost* h : who) complete = complete && HasCopiesOf(*h, all);
        if (complete) return clock.Seconds();
        // Completeness is checked before the limit, so a look made just after the limit can still
        // return success.
        if (clock.Seconds() > limit) return -1;
        if (clock.Seconds() >= nextReport) {
            nextReport += 10;
            std::printf("%s %5.0f s: copies per host:", label.c_str(), clock.Seconds());
            for (const FlightHost* h : who) std::printf(" %d", CopiesOf(*h, all));
            std::printf("\n");
            std::fflush(stdout);
        }
        // Reads up to 50 lines from the watcher and also serves as the pause between two looks.
        watcher.Lines(50);  // also the pause between two looks
    }
}

size_t StateLinesSeen(testsupport::IrcClient& watcher) {
    size_t n = 0;
    for (const std::string& l : watcher.Lines(0)) {
        // The search starts at index 1 to pass over a colon that opens the line.
        size_t text = l.find(" :", 1);  // the server relays the channel's name as it knows it
        // Counts messages to a channel whose text begins with '!' or '?'; the text + 2 < size test
        // rules out an empty text.
        if (l.find(" PRIVMSG #") != std::string::npos && text != std::string::npos && text + 2 < l.size())
            n += l[text + 2] == '!' || l[text + 2] == '?';
    }
    return n;
}

size_t SkippedMessages(const std::vector<FlightHost*>& hosts) {
    size_t n = 0;
    for (const FlightHost* h : hosts) n += h->CountLog("Skipping telem from");
    return n;
}

void ExpectEveryCopyOnceAndInPlace(const std::vector<FlightHost*>& hosts) {
    std::vector<std::vector<VesselState>> scenes;
    // Every scene is taken once before any check, so all comparisons use the same snapshot.
    for (FlightHost* h : hosts) scenes.push_back(h->State());
    for (size_t i = 0; i < hosts.size(); ++i) {
        const std::vector<VesselState>& scene = scenes[i];
        EXPECT_EQ(scene.size(), hosts.size()) << hosts[i]->nick();
        // A host's own vessel is looked up by vessel name, and its copies of others by nickname.
        EXPECT_EQ(CountNamed(scene, hosts[i]->vessel()), 1u) << hosts[i]->nick();
        for (size_t j = 0; j < hosts.size(); ++j) {
            if (j == i) continue;
            EXPECT_EQ(CountNamed(scene, hosts[j]->nick()), 1u) << hosts[i]->nick() << "'s copies of " << hosts[j]->nick();
            const VesselState* copy = Find(scene, hosts[j]->nick());
            const VesselState* owner = Find(scenes[j], hosts[j]->vessel());
            if (copy && owner) {
                // A copy must stand within 1 m of the position its owner's own scene gives for the
                // vessel.
                EXPECT_LT(Length(copy->pos - owner->pos), 1.0)
                    << hosts[i]->nick() << "'s copy of " << hosts[j]->nick() << " stands away from its owner";
            }
        }
    }
}

}  // namespace e2e
