// fuzz/fuzz_telemetry.cpp — telemetry texts from a fixed cast of senders straight into HandleTelemetry, on a
// scene with the user's vessel, a local second vessel and two remote copies: Alpha docked to the user, Bravo
// resting on the ground.
//
// Input: lines; the first byte of a line picks the sender (bits 0-4, of 24 names: twenty peers, the local
// nickname, the user's own vessel name, the local second vessel's name and an empty name) and the frames
// that run before the text (bits 5-7); the rest of the line is the text.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "core/state.h"
#include "sim/sim.h"
#include "support/harness.h"
#include "telemetry/telemetry.h"

namespace {

const char* const kSenders[24] = {"Alpha", "Bravo",   "Charlie", "Delta",  "Echo",   "Foxtrot", "Golf",  "Hotel",
                                  "India", "Juliett", "Kilo",    "Lima",   "Mike",   "November", "Oscar", "Papa",
                                  "Quebec", "Romeo",  "Sierra",  "Tango",  "pilot",  "GL-01",   "Shuttle", ""};
// No gap most of the time; otherwise one frame after a gap long enough for a forced send or for the skip
// window to pass, or (class 7) a forced send's frame and then one after the skip window: a pending forced
// update holds state messages back until 3 s after the frame that sends it.
constexpr double kGaps[8] = {0, 0, 0, 0, 0.5, 1.6, 3.5, 0};
constexpr int kSettle = 7;

void Gap(int gapClass) {
    if (gapClass == kSettle) {
        fuzzsupport::JumpAndFrame(2.0);
        fuzzsupport::JumpAndFrame(3.5);
    } else if (kGaps[gapClass] > 0) {
        fuzzsupport::JumpAndFrame(kGaps[gapClass]);
    }
}

constexpr size_t kSceneVessels = 2;

// Alpha and Bravo are known and placed near the user, Alpha docked to the user's second port; the forced
// update their first contact raised has been sent and its skip window is over.
void BuildScene() {
    fuzzsupport::LoadOptions options;
    options.joinTelemetry = true;
    fuzzsupport::LoadModule(options);
    char alpha[] = "!Earth 6771100.0 20.0 0.0 0.0 7672.6 0.0 0.0 0.0 0.0 0.0 0.0 0.0 1000 deltaglider "
                   "A-1 :DeltaGlider [ABS]";
    char bravo[] = "!Earth 6781000.0 0.0 0.0 0.0 7660.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 1000 deltaglider "
                   "B-1 :ShuttleA [ABS]";
    // Each first contact forces a send, and state messages are skipped until it is out and 3 s have passed.
    flotilla::HandleTelemetry(alpha, "Alpha");
    fuzzsupport::JumpAndFrame(2.0);
    fuzzsupport::JumpAndFrame(3.5);
    flotilla::HandleTelemetry(bravo, "Bravo");
    fuzzsupport::JumpAndFrame(2.0);
    fuzzsupport::JumpAndFrame(3.5);
    OBJHANDLE own = oapiGetVesselByName(fuzzsupport::kTracked), copy = oapiGetVesselByName("Alpha");
    OBJHANDLE landed = oapiGetVesselByName("Bravo");
    if (!copy || !landed || !sim::Dock(own, 1, copy, 0)) fuzzsupport::Fail("scene set-up failed");
    sim::SetLanded(landed, true);  // its absolute states re-create it instead of moving it
    fuzzsupport::JumpAndFrame(1.6);  // the docking watch notes the docking
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InWorkDir here;
    BuildScene();
    std::set<std::string> senders{"Alpha", "Bravo"};
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < input.size()) {
        size_t stop = input.find('\n', start);
        if (stop == std::string::npos) stop = input.size();
        if (stop > start) {
            unsigned char selector = static_cast<unsigned char>(input[start]);
            const char* sender = kSenders[(selector & 31) % 24];
            Gap(selector >> 5);
            std::string text = input.substr(start + 1, stop - start - 1);
            senders.insert(sender);
            fuzzsupport::Timed("HandleTelemetry", [&] { flotilla::HandleTelemetry(text.c_str(), sender); });
            fuzzsupport::CheckHost(senders);
            if (sim::VesselNames().size() > kSceneVessels + 24)
                fuzzsupport::Fail("%zu vessels", sim::VesselNames().size());
        }
        start = stop + 1;
    }
    fuzzsupport::JumpAndFrame(1.6);  // the docking watch and a send after the texts
    fuzzsupport::CheckHost(senders);
    fuzzsupport::CheckConsole();
    fuzzsupport::ShowIfAsked();
    return 0;
}
