// tests/e2e/sessions_test.cpp — one flotilla-host process through three sessions while another user flies on:
// in each session the two see each other again within seconds, and nothing of an earlier session is left.
#include "e2e_fixture.h"

namespace e2e {
namespace {

class SessionsTest : public ServerTest {};

TEST_F(SessionsTest, ThreeSessionsInOneProcessEachExchangeWithTheOther) {
    FlightHost alice(User("alice", "GL-A", 3000)), bob(User("bob", "GL-B", 0));
    ASSERT_TRUE(StartAndJoin({&alice, &bob}));
    ASSERT_TRUE(Meet(alice, bob));
    for (int session = 2; session <= 3; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        // Longer than the 10 s within which bob honours one poll of alice's. The host runs its commands in
        // turn while the test reads on: lines of the last session may still come after these marks.
        alice.Do("advance 11");
        size_t aliceFrom = alice.Log().size(), bobFrom = bob.Log().size();
        alice.Do("end-session");
        alice.Do("start-session");
        // Our state first, then a poll: bob takes the state, then answers the poll with his.
        EXPECT_GE(bob.WaitLog("Parsed: alice > Earth", bobFrom, 15000), 0) << bob.Dump();
        // Bob's answer to this session's poll, not a late line of the last session.
        long polled = alice.WaitLog("REQUESTING GLOBAL UPDATE", aliceFrom, 15000);
        ASSERT_GE(polled, 0) << alice.Dump();
        ASSERT_GE(alice.WaitLog("Parsed: bob > Earth", static_cast<size_t>(polled), 15000), 0) << alice.Dump();
        // Still the one connection: no new attempt in the new session.
        EXPECT_EQ(alice.CountLog("Connecting...", aliceFrom), 0u) << alice.Dump();
        std::vector<VesselState> scene = alice.State();
        EXPECT_EQ(CountNamed(scene, "bob"), 1u);
        EXPECT_EQ(CountNamed(scene, "GL-A"), 1u);
    }
}

}  // namespace
}  // namespace e2e
