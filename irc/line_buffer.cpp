// irc/line_buffer.cpp — assembling whole lines from reads that may cut them anywhere.
#include "irc/line_buffer.h"

#include <string.h>

namespace flotilla {

void ResetLineBuffer(LineBuffer& buffer) {
    buffer.length = 0;
    buffer.discarding = false;
    buffer.data[0] = '\0';
}

char* ReadSpace(LineBuffer& buffer, int* size) {
    int room = kMaxLineLength + 1 - buffer.length;  // TakeBytes never leaves the buffer full
    *size = room < kMaxRead ? room : kMaxRead;
    return buffer.data + buffer.length;
}

void TakeBytes(LineBuffer& buffer, int count, LineHandler handle) {
    if (count <= 0) return;
    int end = buffer.length + count;
    int start = 0;
    // The handler may send, and a failed send closes the connection; the lines of this read are still
    // handled, from this function's own copy of the positions.
    while (start < end) {
        const char* feed = static_cast<const char*>(memchr(buffer.data + start, '\n', end - start));
        if (!feed) break;
        int stop = static_cast<int>(feed - buffer.data);
        if (buffer.discarding)
            buffer.discarding = false;  // the end of a line that was too long: its last part goes too
        else
            handle(buffer.data + start, stop - start);
        start = stop + 1;
    }
    int tail = end - start;
    if (buffer.discarding || tail > kMaxLineLength) {
        // Still no line feed after more than a line's worth: drop what is held and skip to the next one.
        buffer.discarding = true;
        tail = 0;
    } else if (start > 0 && tail > 0) {
        memmove(buffer.data, buffer.data + start, static_cast<size_t>(tail));
    }
    buffer.length = tail;
    buffer.data[tail] = '\0';
}

}  // namespace flotilla
