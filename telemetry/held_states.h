// telemetry/held_states.h — the newest state of each known peer skipped while our skip window was open,
// applied as soon as the window closes.
#pragma once

namespace flotilla {

// Keeps text, a state message of sender ('!' or '?') skipped just now, in place of what sender had held: the
// newest absolute state and the relative one that followed it.
void HoldState(const char* sender, const char* text);
// A state of sender has been handled: what it had held is older and goes.
void DropHeldStates(const char* sender);
// Once the skip window has closed, hands every held state to the receiver, oldest peer first, absolute before
// relative. The scheduler calls it every frame.
void ApplyHeldStates();

void ResetHeldStates();

}  // namespace flotilla
