// irc/pacing.cpp — the token bucket and the ring of waiting low-priority lines (CTCP replies, peer pings).
#include "irc/pacing.h"

#include <string.h>

#include "core/state.h"
#include "irc/irc.h"

namespace flotilla {
namespace {

struct WaitingLine {
    char text[kMaxSentLine + 1];
    bool shown;  // shown on the console in white once it has gone out
};

WaitingLine waiting[kWaitingLines];
int first = 0;  // index of the oldest waiting line
int count = 0;
double tokens = kBurstLines;
double refillStamp = 0.0;  // host time of the last refill

void Refill() {
    double now = oapiGetSysTime();
    if (now > refillStamp) {
        tokens += (now - refillStamp) * kLinesPerSecond;
        if (tokens > kBurstLines) tokens = kBurstLines;
    }
    refillStamp = now;  // a clock that went back starts counting from its new reading
}

// The next line to go out: the peer walk before the replies, so that a flood of CTCP requests cannot
// starve our own pings. False when nothing waits.
bool TakeNext(char* out, int size, bool* shown) {
    if (NextPeerPing(out, size)) {
        *shown = false;
        return true;
    }
    if (count == 0) return false;
    memcpy(out, waiting[first].text, sizeof waiting[first].text);
    *shown = waiting[first].shown;
    first = (first + 1) % kWaitingLines;
    --count;
    return true;
}

}  // namespace

void ChargeLine() {
    Refill();
    tokens -= 1.0;
    if (tokens < -kMostDebt) tokens = -kMostDebt;
}

void ResetPacing() {
    first = count = 0;
    tokens = kBurstLines;
    refillStamp = oapiGetSysTime();
    StopPeerPing();
}

void SendLowPriority(const char* text, bool shown) {
    if (!connected || !text || text[0] == '\0' || count == kWaitingLines) return;
    size_t length = strlen(text);
    if (length > static_cast<size_t>(kMaxSentLine)) return;
    WaitingLine& slot = waiting[(first + count) % kWaitingLines];
    memcpy(slot.text, text, length + 1);
    slot.shown = shown;
    ++count;
}

void FlushLowPriority() {
    if (!connected) return;
    Refill();
    char line[kMaxSentLine + 1];
    bool shown = false;
    // A failed send drops the connection, which empties the queue: connected ends the loop then.
    while (connected && tokens >= 1.0 && TakeNext(line, sizeof line, &shown)) {
        SendLine(line);
        if (shown && connected) Say(kWhite, "%s", line);
    }
}

}  // namespace flotilla
