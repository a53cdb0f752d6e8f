// irc/nick_variant.h — a nickname someone else holds: the same name with "_", then "__", for this run.
#pragma once

namespace flotilla {

enum class NickAnswer {
    kVariantSent,  // the next variant is the nickname now, asked for and said on the console
    kStale,        // the answer refuses a nickname we no longer ask for: nothing to do
    kNoVariant,    // no variant is left (or the line names no nickname): the refusal stands
};

// The server says a nickname is in use (l, its 433 line) before it registered us: when the refused one is the
// nickname in use and a variant is left to try, makes it the nickname and asks the server for it.
NickAnswer TryNickVariant(const char* l);
// The server refused every variant, or refused the nickname for another reason: the nickname goes back to
// the one the next attempt begins with (the nickname read at load, or a variant the server accepted before).
void RestoreKeptNick();
// The server registered us (001) under the nickname in use: a variant stays for the rest of the run.
void KeepNick();

void ResetNickVariant();

}  // namespace flotilla
