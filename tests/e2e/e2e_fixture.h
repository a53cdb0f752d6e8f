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

// The next telemetry text a client sees from nick that contains part; empty on time-out.
inline std::string SeenBy(testsupport::IrcClient& client, const std::string& nick, const std::string& part,
                          int timeoutMs) {
    Stopwatch clock;
    while (clock.Seconds() * 1000 < timeoutMs) {
        std::string line;
        if (!client.WaitFor(part, 200, &line)) continue;
        if (line.rfind(":" + nick + "!", 0) == 0) return line.substr(line.find(" :") + 2);
    }
    return "";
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

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (testsupport::NgircdServer::Program().empty()) GTEST_SKIP() << "ngircd is not installed";
        ASSERT_TRUE(server_.Start()) << server_.error();
        ASSERT_TRUE(watcher_.Connect(server_.port(), "watcher"));
        ASSERT_TRUE(watcher_.Join("#TELEMETRY"));
    }

    // A user on this test's server, `behind` metres behind the orbit's reference point.
    FlightHost::Setup User(const std::string& nick, const std::string& vessel, double behind) const {
        FlightHost::Setup s;
        s.nick = nick;
        s.port = server_.port();
        s.vessel = vessel;
        s.where = CircularOrbit(behind);
        return s;
    }

    // The next telemetry text the watcher sees from nick that contains part; empty on time-out.
    std::string Seen(const std::string& nick, const std::string& part, int timeoutMs = 20000) {
        return SeenBy(watcher_, nick, part, timeoutMs);
    }

    testsupport::NgircdServer server_;
    testsupport::IrcClient watcher_;
};

// The separation of a host's own vessel from its copy of another user's vessel; -1 when either is missing.
inline double Separation(const std::vector<VesselState>& scene, const std::string& own, const std::string& copy) {
    const VesselState* a = Find(scene, own);
    const VesselState* b = Find(scene, copy);
    return a && b ? Length(a->pos - b->pos) : -1.0;
}

}  // namespace e2e
