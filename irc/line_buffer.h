// irc/line_buffer.h — the connection's receive buffer: keeps the unfinished tail of one read for the next.
#pragma once

namespace flotilla {

// The longest line taken, in bytes without its line feed; a longer line is dropped whole.
constexpr int kMaxLineLength = 4095;
// At most this much is read from the socket in one poll.
constexpr int kMaxRead = 4095;

struct LineBuffer {
    char data[kMaxLineLength + 2];  // one whole line with its line feed, and room for a terminator
    int length;                     // bytes held: the unfinished tail of earlier reads
    bool discarding;                // inside a line that was too long: drop bytes up to its line feed
};

// One complete line, without its line feed (any carriage return is still there).
typedef void (*LineHandler)(const char* line, int length);

void ResetLineBuffer(LineBuffer& buffer);
// Where the next read goes and how many bytes it may bring (never 0).
char* ReadSpace(LineBuffer& buffer, int* size);
// Takes count bytes that a read put at ReadSpace: hands every line they complete to handle, in order,
// and keeps the unfinished tail.
void TakeBytes(LineBuffer& buffer, int count, LineHandler handle);

}  // namespace flotilla
