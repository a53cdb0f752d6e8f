// telemetry/poll_limit.cpp — answering poll requests, at most once per sender every 10 s.
//
// Each honoured poll raises a forced update, and state messages are skipped while one is pending and for 3 s
// after it is served. A peer polling every second or so would keep that window open for ever and silence
// every other user; a poll that comes too soon after the same sender's last one is shown and changes nothing.
#include <string.h>

#include "core/state.h"
#include "telemetry/internal.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

constexpr double kPollPeriod = 10.0;  // s between two honoured polls of one sender
constexpr int kPollSenders = 20;
constexpr const char* kPollReason = "POLL request rec'd";

struct PollSender {
    bool used;
    char name[kNameLength + 1];
    double stamp;  // host time of this sender's last honoured poll
};

PollSender pollSenders[kPollSenders];

// A slot counts as free once its sender's period is over (or the clock has gone back past its stamp).
bool Expired(const PollSender& s, double now) { return !s.used || now > s.stamp + kPollPeriod || now < s.stamp; }

}  // namespace

void ResetPollLimit() {
    for (PollSender& s : pollSenders) {
        s.used = false;
        s.name[0] = 0;
        s.stamp = 0.0;
    }
}

bool HonourPoll(const char* sender) {
    if (!sender) return false;
    double now = oapiGetSysTime();
    PollSender* free = nullptr;
    for (PollSender& s : pollSenders) {
        if (s.used && strcmp(s.name, sender) == 0) {
            if (!Expired(s, now)) return false;
            s.stamp = now;
            return true;
        }
        if (!free && Expired(s, now)) free = &s;
    }
    // Twenty others have polled within the period: a forced update is under way anyway.
    if (!free) return false;
    free->used = true;
    strncpy(free->name, sender, kNameLength);
    free->name[kNameLength] = 0;
    free->stamp = now;
    return true;
}

void AnswerPoll(const char* sender) {
    if (HonourPoll(sender))
        RaiseForceUpdate(kPollReason);
    else
        Say(kWhite, "Forceupdate: %s", kPollReason);  // the poll's line, without raising anything
}

}  // namespace flotilla
