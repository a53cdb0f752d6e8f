// fuzz/fuzz_dispatch.cpp — received IRC data, cut into socket reads, through the module's own poll: the
// carry-over buffer, the line dispatcher, the console and the telemetry receiver.
//
// Input: byte 0 = flags (bits 0-2: number of cuts k, bit 3: close the page before the last read), then k pairs
// (cut position as a fraction of the payload in 1/256, clock gap before the next read), then the payload.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "support/fake_net.h"
#include "support/harness.h"

namespace {

// Clock gaps before a read, which arrives in the frame after the gap. The last class first runs a frame 2 s on,
// which sends a pending forced update, so that the read, 3.5 s later, is past the skip window.
constexpr double kGaps[4] = {0.12, 0.5, 2.0, 3.5};
constexpr int kSettle = 3;
constexpr int kMaxPollsPerRead = 8;

struct Cut {
    size_t at;
    int gap;  // class of the gap before the next read
};

// Every vessel a peer can have made is named by a sender taken from the received bytes.
std::set<std::string> SenderNames(const std::string& payload) {
    std::set<std::string> names;
    for (const std::string& v : sim::VesselNames())
        if (!v.empty() && payload.find(v) != std::string::npos) names.insert(v);
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int cuts = data[0] & 7;
    bool closeBeforeLast = (data[0] & 8) != 0;
    size_t header = 1 + 2 * static_cast<size_t>(cuts);
    if (size < header) return 0;
    std::string payload(reinterpret_cast<const char*>(data + header), size - header);

    std::vector<Cut> plan;
    for (int i = 0; i < cuts; ++i)
        plan.push_back(Cut{payload.size() * data[1 + 2 * i] / 256, data[2 + 2 * i] & 3});
    std::stable_sort(plan.begin(), plan.end(), [](const Cut& a, const Cut& b) { return a.at < b.at; });
    plan.push_back(Cut{payload.size(), 0});

    fuzzsupport::InWorkDir here;
    fuzzsupport::LoadModule();
    size_t start = 0;
    int gap = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        if (closeBeforeLast && i + 1 == plan.size()) sim::CloseDisplay(0);
        if (gap == kSettle) fuzzsupport::JumpAndFrame(2.0);
        fuzzsupport::NetQueueRead(payload.data() + start, plan[i].at - start);
        start = plan[i].at;
        fuzzsupport::JumpAndFrame(kGaps[gap]);
        for (int polls = 0; fuzzsupport::NetPending() && polls < kMaxPollsPerRead; ++polls)
            fuzzsupport::JumpAndFrame(0.12);
        gap = plan[i].gap;
        fuzzsupport::CheckConsole();
    }
    fuzzsupport::CheckHost(SenderNames(payload));
    fuzzsupport::ShowIfAsked();
    return 0;
}
