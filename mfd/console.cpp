// mfd/console.cpp — the console: splitting texts into pieces, the shared scroll-back and the log file.
#include "mfd/console.h"

#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "platform/file.h"

namespace flotilla {

char consoleLines[kConsoleSlots][kConsoleSlotSize];
int consoleCount = 0;
COLORREF consoleColours[kConsoleSlots];

void ResetConsole() {
    memset(consoleLines, 0, sizeof consoleLines);
    for (COLORREF& c : consoleColours) c = 0xFFFFFF;
    consoleCount = 0;
}

// The log is opened for each piece and never waits: a FIFO or device in its place is left alone (at start-up
// a console line says so), since writing to one can block the frame for ever.
void ResetLog() {
    FileOpenResult why = kFileOpened;
    FILE* f = OpenRegularFile(kLogFile, kFileTruncate, &why);
    if (f)
        fclose(f);
    else if (why == kFileNotRegular)
        SayAtStart(kWhite, "%s is not a regular file", kLogFile);
}

void LogPiece(const char* piece) {
    FILE* f = OpenRegularFile(kLogFile, kFileAppend, nullptr);
    if (!f) return;
    fprintf(f, "\"%s\"\n", piece);
    fclose(f);
}

void WrapAtBlanks(char* text) {
    const size_t piece = kPieceLength;
    size_t start = 0, length = strlen(text);
    while (length - start > piece) {
        size_t k = start + piece - 1;
        while (k > start && text[k] != ' ') --k;
        if (k == start) {
            start += piece;  // one word longer than a piece: cut where the console cuts
            continue;
        }
        text[k] = '\n';
        start = k + 1;
    }
}

void SplitPieces(char* text, COLORREF colour, void (*store)(void*, const char*, COLORREF), void* context) {
    size_t pos = 0;
    while (text[pos] != '\0') {
        char piece[kPieceLength + 1];
        int n = 0;
        bool ends = false;
        while (n < kPieceLength && !ends && text[pos] != '\0') {
            ends = text[pos] == '\n';
            // Control bytes and bytes of 128 and up (negative as signed chars) show as blanks, in the
            // caller's text too.
            if (static_cast<signed char>(text[pos]) < 32) text[pos] = ' ';
            piece[n++] = text[pos++];
        }
        piece[n] = '\0';
        store(context, piece, colour);
    }
}

void StorePiece(const char* piece, COLORREF colour) {
    if (consoleCount < kConsoleNewest) {
        ++consoleCount;
    } else {
        // Full: everything moves up one slot and the oldest piece is lost.
        memmove(consoleLines[0], consoleLines[1], sizeof consoleLines[0] * kConsoleNewest);
        memmove(&consoleColours[0], &consoleColours[1], sizeof consoleColours[0] * kConsoleNewest);
    }
    snprintf(consoleLines[consoleCount], kConsoleSlotSize, "%s", piece);
    consoleColours[consoleCount] = colour;
}

}  // namespace flotilla
