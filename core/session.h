// core/session.h — the host's sessions: one loaded module lives through many, each with a clock from 0.
#pragma once

namespace flotilla {

// A session ends: its vessels, the table of remote users, the docking watch and any pending forced update
// are forgotten. The connection stands.
void EndSession();
// A session starts: every timer stamp is moved onto the new clock, keeping how long ago it was set. After an
// earlier session ended, the tracked vessel's state goes out as soon as there is one, then a poll, so that
// the others see us again at once and we see them.
void StartSession();
// Each frame, first: a clock below the last frame's means a new session the host did not announce. Then
// the session-start poll, once our first state of the session has gone out.
void WatchSession();
// Start values (module start).
void ResetSession();

}  // namespace flotilla
