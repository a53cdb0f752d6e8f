// telemetry/greeting.h — everyone in view at once: what we send when we join the telemetry channel, and when a
// peer joins it and says nothing.
#pragma once

namespace flotilla {

// Our join is confirmed: our state goes out at once; every user already there answers it.
void GreetChannel();
// A peer has joined the telemetry channel. A peer of this release announces itself at once; one that stays
// silent (an earlier release) gets our state after a short wait, so that it sees us and answers.
void PeerJoined(const char* nick);
// A state message from nick has arrived: it needs no greeting.
void PeerSpoke(const char* nick);
// Called every frame: greets the newcomers whose wait is over.
void GreetSilentNewcomers();
void ResetGreeting();

}  // namespace flotilla
