// mfd/console.h — the console scroll-back shared by every display object, and the log file.
#pragma once

#include "platform/gdi.h"

namespace flotilla {

constexpr int kConsoleSlots = 27;     // slots 0 to 20 hold text; 21 to 26 are never written
constexpr int kConsoleSlotSize = 52;
constexpr int kConsoleNewest = 20;    // consoleCount never exceeds this
constexpr int kPieceLength = 36;      // characters in one piece
constexpr const char* kLogFile = "flotilla.log";

extern char consoleLines[kConsoleSlots][kConsoleSlotSize];
extern int consoleCount;
// Colour of each slot's text, kept with the text so that a new display object draws kept lines in their own
// colours; slots that never held a piece are white.
extern COLORREF consoleColours[kConsoleSlots];

// Empties the scroll-back (module start).
void ResetConsole();
// Empties the log file (module start).
void ResetLog();
// Appends one piece to the log as a quoted line; a log that cannot be opened loses the piece silently.
void LogPiece(const char* piece);
// Splits text into pieces of at most 36 characters (a line feed ends a piece early), blanking control bytes
// in place, and hands each piece and its colour to store. Returns nothing; an empty text gives no piece.
void SplitPieces(char* text, COLORREF colour, void (*store)(void* context, const char* piece, COLORREF colour),
                 void* context);
// Turns the blank before each place where a piece would end mid-word into a line feed, so that the longer
// lines of the module's own advice break between words (a word longer than a piece is still cut).
void WrapAtBlanks(char* text);
// Puts one piece into the shared scroll-back.
void StorePiece(const char* piece, COLORREF colour);

}  // namespace flotilla
