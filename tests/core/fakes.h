// tests/core/fakes.h — stand-ins for the IRC and telemetry operations, recording when the core calls them.
#pragma once

#include <string>
#include <vector>

namespace fakes {

struct Call {
    double time;       // host clock at the call
    std::string what;  // operation name, with its argument where it has one
};

extern std::vector<Call> calls;
extern bool thrusting;    // what IsThrusting answers
extern int connectResult; // what Connect returns (0 connects)
extern bool dropOnPoll;   // PollSocket drops the connection, as a failed read does
extern bool raiseOnPoll;  // PollSocket brings a poll request, raising a forced update

void Reset();
// Calls of one operation (by name prefix), in order.
std::vector<Call> Of(const std::string& what);

}  // namespace fakes
