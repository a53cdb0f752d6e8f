// telemetry/poll_limit.cpp — answering poll requests: at most once per sender every 10 s, and from all senders
// together at most one forced update every 5 s.
//
// Each honoured poll raises a forced update, and state messages are skipped while one is pending and for 3 s
// after it is served. A peer polling every second or so would keep that window open for ever and silence
// every other user; a poll that comes too soon after the same sender's last one is shown and changes nothing.
// Many names polling in turn would do the same: a poll honoured within 5 s of the last forced update a poll
// raised is owed instead, and one forced update answers every poll owed, once those 5 s are over.
#include <string.h>

#include "core/state.h"
#include "telemetry/held_states.h"
#include "telemetry/internal.h"
#include "telemetry/telemetry.h"

namespace flotilla {
namespace {

constexpr double kPollPeriod = 10.0;  // s between two honoured polls of one sender
// s between two forced updates raised by polls: the skip window (about 3 s, once the update is served) closes
// in between, and what was held while it was open is applied.
constexpr double kPollUpdateGap = 5.0;
constexpr int kPollSenders = 20;
constexpr const char* kPollReason = "POLL request rec'd";

struct PollSender {
    bool used;
    char name[kNameLength + 1];
    double stamp;  // host time of this sender's last honoured poll
};

PollSender pollSenders[kPollSenders];
double lastPollUpdate = 0.0;  // host time a poll last raised a forced update
bool pollRaised = false;      // ... and there was such a time
bool pollOwed = false;        // an honoured poll waits for kPollUpdateGap since then to pass

// A slot counts as free once its sender's period is over (or the clock has gone back past its stamp).
bool Expired(const PollSender& s, double now) { return !s.used || now > s.stamp + kPollPeriod || now < s.stamp; }

// A forced update may answer polls again: none was raised, the period is over, or the clock went back.
bool PollUpdateDue(double now) {
    return !pollRaised || now >= lastPollUpdate + kPollUpdateGap || now < lastPollUpdate;
}

void RaisePollUpdate(double now) {
    lastPollUpdate = now;
    pollRaised = true;
    pollOwed = false;
    RaiseForceUpdate(kPollReason);
}

}  // namespace

void ResetPollLimit() {
    lastPollUpdate = 0.0;
    pollRaised = pollOwed = false;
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
    if (!HonourPoll(sender)) {
        Say(kWhite, "Forceupdate: %s", kPollReason);  // the poll's line, without raising anything
        return;
    }
    double now = oapiGetSysTime();
    // A pending forced update answers this poll too; raising it again only adds its line.
    if (forceUpdate || PollUpdateDue(now)) {
        RaisePollUpdate(now);
        return;
    }
    pollOwed = true;
    Say(kWhite, "Forceupdate: %s", kPollReason);
}

void CatchUpAfterSkipWindow() {
    ApplyHeldStates();
    if (!pollOwed) return;
    if (forceUpdate) {
        pollOwed = false;  // the send under way answers the owed polls
        return;
    }
    double now = oapiGetSysTime();
    if (PollUpdateDue(now)) RaisePollUpdate(now);
}

}  // namespace flotilla
