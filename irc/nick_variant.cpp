// irc/nick_variant.cpp — a nickname someone else holds: the same name with "_", then "__", for this run.
//
// Retrying the same taken nickname every 30 s never gets in while its holder stays. After the first refusal
// the module asks for the nickname with one underscore appended, then two (cut so that they fit 31
// characters). A variant the server accepts is kept until the module is unloaded: other users know our
// copy by it, and a reconnection under another name would leave them a stale copy.
#include "irc/nick_variant.h"

#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "irc/connect_report.h"
#include "irc/irc.h"
#include "irc/line.h"
#include "irc/messages.h"

namespace flotilla {

namespace {

constexpr int kVariants = 2;  // "_" and "__"

char base[kNameLength + 1];  // the nickname the variants are made from; empty until the first refusal
char kept[kNameLength + 1];  // the nickname each attempt begins with
int variant = 0;             // underscores behind base in the nickname in use
int keptVariant = 0;         // ... and in the kept one

// base cut so that count underscores still fit, then the underscores.
void MakeVariant(char* out, int count) {
    int room = kNameLength - count;
    int length = static_cast<int>(strlen(base));
    if (length > room) length = room;
    memcpy(out, base, static_cast<size_t>(length));
    memset(out + length, '_', static_cast<size_t>(count));
    out[length + count] = 0;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNick(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    return *a == *b;
}

// The nickname a 433 refuses: ":server 433 <target> <nick> :text".
bool RefusedNickOf(const char* l, char nick[kNameStore]) {
    nick[0] = 0;
    const char* p = strstr(l, " 433 ");
    if (!p) return false;
    p += 5;
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;  // the target: "*" or our nickname
    while (*p == ' ') ++p;
    int n = 0;
    for (; *p && *p != ' ' && n < kNameStore - 1; ++p) nick[n++] = *p;
    nick[n] = 0;
    return n > 0;
}

}  // namespace

void ResetNickVariant() {
    base[0] = kept[0] = 0;
    variant = keptVariant = 0;
}

NickAnswer TryNickVariant(const char* l) {
    char refused[kNameStore];
    if (!RefusedNickOf(l, refused)) return NickAnswer::kNoVariant;
    // A server may repeat its answer (for NICK and again for USER): only a refusal of the nickname we asked
    // for last moves on to the next variant.
    if (!SameNick(refused, nickname)) return NickAnswer::kStale;
    if (!base[0]) {
        snprintf(base, sizeof base, "%s", nickname);
        snprintf(kept, sizeof kept, "%s", nickname);
    }
    if (variant >= kVariants) return NickAnswer::kNoVariant;
    MakeVariant(nickname, ++variant);
    char line[64];
    if (FormatNick(line, sizeof line, nickname)) SendLine(line);
    // Part of the attempt's progress: a later attempt that fails the same way shows only its failure.
    static char said[kVariants][128];
    char* text = said[variant - 1];
    snprintf(text, sizeof said[0], "Nickname %s is in use; trying %s.", refused, nickname);
    Progress(text);
    return NickAnswer::kVariantSent;
}

void RestoreKeptNick() {
    if (!kept[0]) return;
    snprintf(nickname, kNameLength + 1, "%s", kept);
    variant = keptVariant;
}

void KeepNick() {
    if (!base[0] || strcmp(kept, nickname) == 0) return;
    snprintf(kept, sizeof kept, "%s", nickname);
    keptVariant = variant;
    Say(kWhite, "Using nickname %s for this run.", nickname);
}

}  // namespace flotilla
