// tests/e2e/scale_test.cpp — twenty users on one server, each with a copy of every other: every host's table of
// remote users full (19 others and its own nickname). Measures how long the scene takes to converge, in client
// mode (a regular send every 60 s) and in server mode (every 20 s).
#include <algorithm>
#include <cstdio>
#include <thread>

#include "e2e_fixture.h"

namespace e2e {
namespace {

// 20 records, the table's size: the local nickname and 19 others.
constexpr int kHosts = 20;
// Each regular period lets every host learn about one more user (see docs/e2e.md): 19 periods and then some.
constexpr double kLimitSeconds = 1800;

std::string Nick(int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "p%02d", i + 1);
    return buf;
}

class ScaleTest : public ServerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScaleTest, EveryHostGetsACopyOfEveryOther) {
    // One flotilla on one orbit, 2 km apart: the nearest copy is always within relative range.
    std::vector<std::unique_ptr<FlightHost>> hosts;
    std::vector<FlightHost*> all;
    for (int i = 0; i < kHosts; ++i) {
        FlightHost::Setup setup = User(Nick(i), "V" + Nick(i), 2000.0 * i);
        setup.mode = GetParam();
        hosts.push_back(std::make_unique<FlightHost>(setup));
        all.push_back(hosts.back().get());
    }
    Stopwatch sinceLaunch;
    ASSERT_TRUE(StartAndJoin(all, 60000));
    double joined = sinceLaunch.Seconds();
    // Each user sends once on joining; the module does the rest (first contacts force answers, which the
    // skip windows mostly miss; the regular sends fill the gaps).
    for (FlightHost* h : all) h->Do("key 6");

    std::vector<double> complete(kHosts, -1);
    std::vector<int> have(kHosts, 0);
    int done = 0;
    double nextReport = joined + 15;
    while (done < kHosts && sinceLaunch.Seconds() < joined + kLimitSeconds) {
        if (sinceLaunch.Seconds() >= nextReport) {
            nextReport += 15;
            std::printf("%s %5.0f s: copies per host:", GetParam(), sinceLaunch.Seconds() - joined);
            for (int n : have) std::printf(" %d", n);
            std::printf("\n");
            std::fflush(stdout);
        }
        for (int i = 0; i < kHosts; ++i) {
            if (complete[i] >= 0) continue;
            std::vector<std::string> log = all[i]->Log();
            int copies = 0;
            for (int j = 0; j < kHosts; ++j) {
                if (j == i) continue;
                for (const std::string& l : log)
                    if (l.rfind("Parsed: " + Nick(j) + " > ", 0) == 0) {
                        ++copies;
                        break;
                    }
            }
            have[i] = copies;
            if (copies == kHosts - 1) {
                complete[i] = sinceLaunch.Seconds() - joined;
                ++done;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    double converged = sinceLaunch.Seconds() - joined;
    size_t skipped = 0;
    for (FlightHost* h : all) skipped += h->CountLog("Skipping telem from");
    std::printf("%s mode, %d hosts: all joined %.1f s after launch; every host had every copy %.1f s later "
                "(first host complete after %.1f s); %zu state messages skipped in the skip windows\n",
                GetParam(), kHosts, joined, converged, *std::min_element(complete.begin(), complete.end()), skipped);
    RecordProperty("convergence_s", std::to_string(converged));
    ASSERT_EQ(done, kHosts);

    // Each scene: its own vessel and exactly one copy of every other user's.
    for (int i = 0; i < kHosts; ++i) {
        std::vector<VesselState> scene = all[i]->State();
        EXPECT_EQ(scene.size(), static_cast<size_t>(kHosts)) << Nick(i);
        EXPECT_EQ(CountNamed(scene, "V" + Nick(i)), 1u);
        for (int j = 0; j < kHosts; ++j) {
            if (j == i) continue;
            EXPECT_EQ(CountNamed(scene, Nick(j)), 1u) << Nick(i) << "'s copies of " << Nick(j);
        }
    }
    for (FlightHost* h : all) h->Do("quit");
}

INSTANTIATE_TEST_SUITE_P(Modes, ScaleTest, ::testing::Values("CLIENT", "SERVER"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == 'C' ? "ClientMode" : "ServerMode");
                         });

}  // namespace
}  // namespace e2e
