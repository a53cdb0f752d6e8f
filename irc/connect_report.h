// irc/connect_report.h — what the console says about connection attempts: every attempt in full, except that
// an attempt which fails exactly as the one before it costs one line.
#pragma once

namespace flotilla {

// A new attempt: shows the settings file's notes at the first attempt after load, and holds the attempt's
// progress texts back while the last attempt failed, until this one's outcome is known.
void BeginAttempt();
// One progress text of the attempt (the banner, "Connecting...", ...), shown at once or held. The text must
// outlive the attempt (a literal, or bannerText).
void Progress(const char* text);
// The attempt failed at step text (shown as it stands), for the reason given (a line of its own; null for
// none), followed by what to try. A repeat of the last failure shows the reason line alone.
void AttemptFailed(const char* text, const char* reason);
// The server refused the nickname: explanation is the one line that says so, followed by the advice that
// the settings file is read at start-up; a repeat shows the explanation alone.
void AttemptRefused(const char* explanation);
// The server accepted the nickname: held texts are shown and the next failure counts as new.
void AttemptAccepted();
// Shows held texts now: before other console lines of the same attempt, and once the registration has
// taken longer than a few seconds (called by every poll).
void ShowHeldProgress();
void CheckHeldProgress(double now);
// Forgets the last failure and the notes shown (module start).
void ResetAttempts();

}  // namespace flotilla
