// tests/e2e/crowd.h — many users on one server: bringing them in, waiting until every host has a copy of every
// other user, and checking every scene.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flight_host.h"
#include "support/irc_client.h"

namespace e2e {

// The plug-in built with the earlier first-contact rule (every state message waits out the skip window), for
// playing the hosts of earlier releases.
constexpr const char* kOldRulePlugin = FLOTILLA_BINARY_DIR "/libflotilla-old-rule.so";

// Nickname of the i-th user (from 0): p01, p02, ...
std::string CrowdNick(int i);

// The i-th user: a DeltaGlider 2 km from the one before, at rest a million kilometres from Earth, where its
// pull moves nothing by a millimetre in a few seconds, with motion off: a copy, flown on by the age of its state,
// stays where its owner's vessel stands, so that the two can be compared to the metre whatever the load.
FlightHost::Setup CrowdUser(int port, int i, const std::string& mode, bool oldRule = false);

// Owns the hosts of one run.
struct Crowd {
    std::vector<std::unique_ptr<FlightHost>> hosts;
    FlightHost* Add(const FlightHost::Setup& setup);
    std::vector<FlightHost*> All() const;
};

// Whether host has made a copy of every user in others but itself (by its log's "Parsed: nick > " lines).
bool HasCopiesOf(const FlightHost& host, const std::vector<FlightHost*>& others);

// Waits, for at most limit seconds, until every host in who has a copy of every user in all; reports progress
// every 10 s under label. Keeps the watcher reading. Seconds it took, or -1.
double WaitForEveryCopy(const std::vector<FlightHost*>& who, const std::vector<FlightHost*>& all, double limit,
                        testsupport::IrcClient& watcher, const std::string& label);

// State messages (absolute and relative) among the telemetry lines the watcher has received so far.
size_t StateLinesSeen(testsupport::IrcClient& watcher);
// "Skipping telem from" lines in all the hosts' logs.
size_t SkippedMessages(const std::vector<FlightHost*>& hosts);

// Every scene holds its own vessel and exactly one copy of every other user's, placed within a metre of that
// user's own vessel.
void ExpectEveryCopyOnceAndInPlace(const std::vector<FlightHost*>& hosts);

}  // namespace e2e
