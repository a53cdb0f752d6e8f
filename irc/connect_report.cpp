// irc/connect_report.cpp — the console report of connection attempts, so that a server that stays
// unreachable (or a nickname that stays taken) adds one line per attempt instead of a screenful.
#include "irc/connect_report.h"

#include <stdio.h>
#include <string.h>

#include "core/settings.h"
#include "core/state.h"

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

// The console cuts a line into pieces of 36 characters wherever they end, and a line feed ends a piece
// early: this report's own longer lines break at a blank instead, so that no word is cut in two.
void SayWrapped(const char* text) {
    char wrapped[kFailureStore];
    snprintf(wrapped, sizeof wrapped, "%s", text);
    constexpr size_t kPiece = 36;
    size_t start = 0, length = strlen(wrapped);
    while (length - start > kPiece) {
        size_t k = start + kPiece - 1;
        while (k > start && wrapped[k] != ' ') --k;
        if (k == start) {
            start += kPiece;  // one word longer than a piece: cut where the console cuts
            continue;
        }
        wrapped[k] = '\n';
        start = k + 1;
    }
    Say(kWhite, "%s", wrapped);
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
    if (holding && now - holdStart > kLongestHold) ShowHeldProgress();
}

void AttemptFailed(const char* text, const char* reason) {
    bool hasReason = reason && reason[0];
    const char* line = hasReason ? reason : text;
    bool repeat = RepeatsLastFailure(line);
    if (!repeat) ShowHeldProgress();
    // A repeat says its reason alone; a failure without a reason has only the step's text to say.
    if (!repeat || !hasReason) Say(kWhite, "%s", text);
    if (hasReason) SayWrapped(reason);
    RememberFailure(line);
}

void AttemptRefused(const char* explanation) {
    if (!RepeatsLastFailure(explanation)) ShowHeldProgress();
    SayWrapped(explanation);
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
