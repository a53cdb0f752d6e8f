// tests/e2e/scale_test.cpp — crowds on one server: twenty users who start together (every remote table full: 19
// others and its own nickname), in client mode (a regular send every 60 s) and in server mode (every 20 s); a
// newcomer joining nineteen established users; and a mixed scene in which some hosts run the earlier release,
// whose receivers skip first contacts inside their skip windows.
#include <cstdio>
#include <map>
#include <thread>

#include "crowd.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

struct Scene {
    const char* name;
    int hosts;
    const char* mode;
    bool oldRule;  // every host built with the earlier rule: today's figures are measured against it
    double limit;  // seconds; below one regular period, so that a single lost first contact fails the run
};

void PrintTo(const Scene& s, std::ostream* os) { *os << s.name; }

class CrowdTest : public ServerTest, public ::testing::WithParamInterface<Scene> {};

// Everyone starts together, joins, and presses send; first contacts force answers, which are first contacts
// in turn, and nobody may lose one.
TEST_P(CrowdTest, EveryHostGetsACopyOfEveryOtherTogether) {
    const Scene& s = GetParam();
    Crowd crowd;
    for (int i = 0; i < s.hosts; ++i) crowd.Add(CrowdUser(server_.port(), i, s.mode, s.oldRule));
    std::vector<FlightHost*> all = crowd.All();
    Stopwatch sinceLaunch;
    ASSERT_TRUE(StartAndJoin(all, 60000));
    double joined = sinceLaunch.Seconds();
    for (FlightHost* h : all) h->Do("key 6");

    double converged = WaitForEveryCopy(all, all, s.limit, watcher_, s.name);
    size_t lines = StateLinesSeen(watcher_);
    std::printf("%s: %d hosts joined %.1f s after launch; every host had every copy %.1f s after the send key "
                "(%.1f s after launch); %zu state messages on the wire from launch; %zu skipped in skip windows\n",
                s.name, s.hosts, joined, converged, sinceLaunch.Seconds(), lines, SkippedMessages(all));
    RecordProperty("convergence_s", std::to_string(converged));
    RecordProperty("state_lines", std::to_string(lines));
    ASSERT_GE(converged, 0) << "not every host had every copy within " << s.limit << " s";
    ExpectEveryCopyOnceAndInPlace(all);
    for (FlightHost* h : all) h->Do("quit");
}

INSTANTIATE_TEST_SUITE_P(Crowds, CrowdTest,
                         ::testing::Values(Scene{"TwentyClientMode", 20, "CLIENT", false, 45},
                                           Scene{"TwentyServerMode", 20, "SERVER", false, 15},
                                           Scene{"SixServerMode", 6, "SERVER", false, 15}),
                         [](const ::testing::TestParamInfo<Scene>& i) { return std::string(i.param.name); });

// The same crowds with every host built with the earlier rule: how long it took before (tens of minutes for
// twenty). Run by hand: --gtest_also_run_disabled_tests --gtest_filter='DISABLED_EarlierRule/*'.
INSTANTIATE_TEST_SUITE_P(DISABLED_EarlierRule, CrowdTest,
                         ::testing::Values(Scene{"TwentyClientMode", 20, "CLIENT", true, 1800},
                                           Scene{"TwentyServerMode", 20, "SERVER", true, 900},
                                           Scene{"SixServerMode", 6, "SERVER", true, 300}),
                         [](const ::testing::TestParamInfo<Scene>& i) { return std::string(i.param.name); });

class NewcomerTest : public ServerTest {};

// Sends (absolute state messages) per sender among the watcher's lines from index from on.
std::map<std::string, size_t> SendsBySender(testsupport::IrcClient& watcher, size_t from) {
    std::map<std::string, size_t> sends;
    const std::vector<std::string>& lines = watcher.Lines(0);
    for (size_t i = from; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        size_t bang = l.find('!'), text = l.find(" :", 1);
        if (l[0] != ':' || bang == std::string::npos || l.find(" PRIVMSG #") == std::string::npos ||
            text == std::string::npos || text + 2 >= l.size() || l[text + 2] != '!')
            continue;
        ++sends[l.substr(1, bang - 1)];
    }
    return sends;
}

// Nineteen users already see each other; a twentieth joins and presses nothing. Its state on joining is a
// first contact to everyone, who answers at once, and its poll joins that same answer: one send from each. It
// must take every answer, although they all come while its own forced update is pending.
TEST_F(NewcomerTest, SeesNineteenEstablishedUsersAndIsSeenByThem) {
    Crowd crowd;
    for (int i = 0; i < 19; ++i) crowd.Add(CrowdUser(server_.port(), i, "CLIENT"));
    std::vector<FlightHost*> nineteen = crowd.All();
    ASSERT_TRUE(StartAndJoin(nineteen, 60000));
    for (FlightHost* h : nineteen) h->Do("key 6");
    ASSERT_GE(WaitForEveryCopy(nineteen, nineteen, 45, watcher_, "nineteen"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));  // their skip windows close

    FlightHost* newcomer = crowd.Add(CrowdUser(server_.port(), 19, "CLIENT"));
    std::vector<FlightHost*> all = crowd.All();
    watcher_.Lines(300);  // the answers of the first round are read before counting starts
    size_t linesBefore = StateLinesSeen(watcher_), indexBefore = watcher_.Lines(0).size();
    newcomer->Start();
    ASSERT_GE(newcomer->WaitLog("Joined #TELEMETRY", 0, 30000), 0) << newcomer->Dump();
    double sees = WaitForEveryCopy({newcomer}, all, 45, watcher_, "newcomer");
    double seen = WaitForEveryCopy(all, all, 45, watcher_, "everyone");
    std::this_thread::sleep_for(std::chrono::seconds(5));  // any further sends would come by now
    watcher_.Lines(300);
    std::map<std::string, size_t> sends = SendsBySender(watcher_, indexBefore);
    size_t most = 0;
    for (FlightHost* h : nineteen) most = std::max(most, sends[h->nick()]);
    std::printf("newcomer joining nineteen, no key: it had all 19 copies %.1f s after its join, every host had every "
                "copy after %.1f s; %zu state messages on the wire meanwhile; at most %zu send(s) from any of the "
                "nineteen, %zu from the newcomer\n",
                sees, sees + seen, StateLinesSeen(watcher_) - linesBefore, most, sends[newcomer->nick()]);
    RecordProperty("newcomer_s", std::to_string(sees));
    ASSERT_GE(sees, 0) << newcomer->Dump();
    ASSERT_GE(seen, 0);
    EXPECT_LT(sees, 5.0);
    EXPECT_LT(sees + seen, 5.0);
    for (FlightHost* h : nineteen) EXPECT_LE(sends[h->nick()], 1u) << h->nick();
    ExpectEveryCopyOnceAndInPlace(all);
    for (FlightHost* h : all) h->Do("quit");
}

class MixedSceneTest : public ServerTest {};

// Every other host runs the earlier release. The new ones take every first contact and are complete within
// seconds; the old ones still skip first contacts in their windows and fill their scenes one regular period at a
// time, as they did among themselves; what the new ones send is the same in form, so every scene ends complete.
TEST_F(MixedSceneTest, NewHostsConvergeAndOldHostsStillDo) {
    constexpr int kHosts = 6;
    Crowd crowd;
    std::vector<FlightHost*> oldHosts, newHosts;
    for (int i = 0; i < kHosts; ++i) {
        bool old = i % 2 == 0;
        FlightHost* h = crowd.Add(CrowdUser(server_.port(), i, "SERVER", old));
        (old ? oldHosts : newHosts).push_back(h);
    }
    std::vector<FlightHost*> all = crowd.All();
    ASSERT_TRUE(StartAndJoin(all, 60000));
    for (FlightHost* h : all) h->Do("key 6");

    double fresh = WaitForEveryCopy(newHosts, all, 15, watcher_, "new hosts");
    // The earlier rule needs up to one 20 s period per user it lacks.
    double old = WaitForEveryCopy(oldHosts, all, 20.0 * kHosts + 30, watcher_, "old hosts");
    std::printf("mixed scene, %d hosts in server mode, %zu of them old: the new ones complete after %.1f s, the "
                "old ones after %.1f s more; %zu state messages skipped by the old ones, %zu by the new ones\n",
                kHosts, oldHosts.size(), fresh, old, SkippedMessages(oldHosts), SkippedMessages(newHosts));
    ASSERT_GE(fresh, 0);
    ASSERT_GE(old, 0);
    ExpectEveryCopyOnceAndInPlace(all);
    for (FlightHost* h : all) h->Do("quit");
}

}  // namespace
}  // namespace e2e
