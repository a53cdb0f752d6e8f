// irc/connect_report.cpp — the console report of connection attempts, so that a server that stays
// unreachable (or a nickname that stays taken) adds one line per attempt instead of a screenful.
#include "irc/connect_report.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "core/settings.h"
#include "core/state.h"
#include "mfd/console.h"

namespace flotilla {

namespace {

constexpr int kHeldTexts = 8;
constexpr int kFailureStore = 512;
// Registration normally answers within a fraction of a second; held texts never wait longer than this.
constexpr double kLongestHold = 5.0;

char lastFailure[kFailureStore] = "";  // the last attempt's failure line; empty after a success
bool notesShown = false;
bool holding = false;
double holdStart = 0.0;
const char* held[kHeldTexts];
int heldCount = 0;

bool RepeatsLastFailure(const char* line) { return holding && strcmp(line, lastFailure) == 0; }

// The console cuts a line into pieces of 36 characters wherever they end: this report's own longer lines
// break at a blank instead, so that no word is cut in two.
void SayWrapped(const char* text) {
    char wrapped[kFailureStore];
    snprintf(wrapped, sizeof wrapped, "%s", text);
    WrapAtBlanks(wrapped);
    Say(kWhite, "%s", wrapped);
}

// What to try after a failed step, said after the step's reason the first time a failure is seen (a repeat
// says the reason alone). A failure the table does not know gets the advice that covers every cause.
const char* AdviceFor(const char* step) {
    static const struct {
        const char* step;
        const char* advice;
    } kAdvice[] = {
        {"Name lookup failed.", "check the server word in netMFD.ini and the network."},
        {"socket() failed", "check the network and the firewall."},
        {"socket() failed.", "check the network and the firewall."},
    };
    for (const auto& a : kAdvice)
        if (strcmp(step, a.step) == 0) return a.advice;
    return "check the server word in netMFD.ini, the network and the firewall.";
}

// The nickname comes from the settings file, which is read only when the host starts.
constexpr const char* kRestartAdvice = "netMFD.ini is read at start-up: restart the simulator after changing it.";

// text, then advice: "<text>; <advice>" after a reason, "<advice>" (capitalised) alone.
void SayWithAdvice(const char* text, const char* separator, const char* advice) {
    char line[kFailureStore];
    if (text && text[0])
        snprintf(line, sizeof line, "%s%s%s", text, separator, advice);
    else
        snprintf(line, sizeof line, "%c%s", toupper(static_cast<unsigned char>(advice[0])), advice + 1);
    SayWrapped(line);
}

void RememberFailure(const char* line) {
    snprintf(lastFailure, sizeof lastFailure, "%s", line);
    heldCount = 0;
    holding = false;
}

}  // namespace

void BeginAttempt() {
    if (!notesShown) {
        for (int i = 0; i < SettingsNoteCount(); ++i) SayWrapped(SettingsNote(i));
        notesShown = true;
    }
    heldCount = 0;
    holding = lastFailure[0] != '\0';
    holdStart = oapiGetSysTime();
}

void Progress(const char* text) {
    if (holding && heldCount < kHeldTexts)
        held[heldCount++] = text;
    else
        Say(kWhite, "%s", text);
}

void ShowHeldProgress() {
    holding = false;
    for (int i = 0; i < heldCount; ++i) Say(kWhite, "%s", held[i]);
    heldCount = 0;
}

void CheckHeldProgress(double now) {
    if (now < holdStart) holdStart = now;  // the host's clock restarted with a new session
    if (holding && now - holdStart > kLongestHold) ShowHeldProgress();
}

void AttemptFailed(const char* text, const char* reason) {
    bool hasReason = reason && reason[0];
    const char* line = hasReason ? reason : text;
    bool repeat = RepeatsLastFailure(line);
    if (!repeat) ShowHeldProgress();
    // A repeat says its reason alone; a failure without a reason has only the step's text to say. A new
    // failure also says what to try.
    if (!repeat || !hasReason) Say(kWhite, "%s", text);
    if (repeat && hasReason) SayWrapped(reason);
    if (!repeat) SayWithAdvice(hasReason ? reason : nullptr, "; ", AdviceFor(text));
    RememberFailure(line);
}

void AttemptRefused(const char* explanation) {
    bool repeat = RepeatsLastFailure(explanation);
    if (!repeat) ShowHeldProgress();
    if (repeat)
        SayWrapped(explanation);
    else
        SayWithAdvice(explanation, " ", kRestartAdvice);
    RememberFailure(explanation);
}

void AttemptAccepted() {
    ShowHeldProgress();
    lastFailure[0] = '\0';
}

void ResetAttempts() {
    lastFailure[0] = '\0';
    notesShown = false;
    holding = false;
    heldCount = 0;
}

}  // namespace flotilla
