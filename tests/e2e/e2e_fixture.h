// tests/e2e/e2e_fixture.h — a real IRC server on loopback, a plain client watching the telemetry channel, and
// helpers to bring users in.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "flight_host.h"
#include "support/irc_client.h"
#include "support/ngircd.h"
#include "support/watched_server.h"

namespace e2e {

// The class files of an installation that has only the default glider (named in small letters).
inline const std::vector<std::string> kGliderOnly = {"deltaglider"};

// Starts the hosts side by side and waits until each has joined the telemetry channel.
inline ::testing::AssertionResult StartAndJoin(const std::vector<FlightHost*>& hosts, int timeoutMs = 30000) {
    for (FlightHost* h : hosts) h->Start();
    for (FlightHost* h : hosts)
        if (h->WaitLog("Joined #TELEMETRY", 0, timeoutMs) < 0)
            return ::testing::AssertionFailure() << h->nick() << " did not join\n" << h->Dump();
    return ::testing::AssertionSuccess();
}

// A user of the server on port, `behind` metres behind the orbit's reference point.
inline FlightHost::Setup UserOn(int port, const std::string& nick, const std::string& vessel, double behind) {
    FlightHost::Setup s;
    s.nick = nick;
    s.port = port;
    s.vessel = vessel;
    s.where = CircularOrbit(behind);
    return s;
}

// First contact: a sends; b makes his copy of a and, forced by that first contact, answers; a makes hers and
// answers in turn, relative to her new copy of b when it is near. Both then skip state messages for 3 s
// after serving their forced updates: with `waitOut`, returns once those windows have passed.
inline ::testing::AssertionResult Meet(FlightHost& a, FlightHost& b, bool waitOut = true) {
    a.Do("key 6");
    for (auto [receiver, sender] : {std::pair{&b, &a}, std::pair{&a, &b}}) {
        long parsed = receiver->WaitLog("Parsed: " + sender->nick().substr(0, 5) + " > Earth");
        if (parsed < 0 || receiver->WaitLog("Sent: Earth < ", parsed) < 0)
            return ::testing::AssertionFailure() << receiver->nick() << " did not answer " << sender->nick()
                                                 << "\n" << receiver->Dump();
    }
    if (waitOut) std::this_thread::sleep_for(std::chrono::milliseconds(3300));
    return ::testing::AssertionSuccess();
}

class ServerTest : public testsupport::WatchedServerTest {
protected:
    // A user on this test's server, `behind` metres behind the orbit's reference point.
    FlightHost::Setup User(const std::string& nick, const std::string& vessel, double behind) const {
        return UserOn(server_.port(), nick, vessel, behind);
    }
};

// The separation of a host's own vessel from its copy of another user's vessel; -1 when either is missing.
inline double Separation(const std::vector<VesselState>& scene, const std::string& own, const std::string& copy) {
    const VesselState* a = Find(scene, own);
    const VesselState* b = Find(scene, copy);
    return a && b ? Length(a->pos - b->pos) : -1.0;
}

}  // namespace e2e
