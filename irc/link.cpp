// irc/link.cpp — the standing connection's socket, its outgoing buffer and the keep-alive that stands in for
// the frame thread while no frames run.
#include "irc/link.h"

#include <string.h>

#include "irc/line_buffer.h"
#include "irc/messages.h"
#include "irc/pacing.h"
#include "platform/thread.h"

namespace flotilla {
namespace {

// Lines waiting to go out: sixteen of the longest lines a server takes. A server that leaves this much unread
// has stopped reading, and costs the connection instead of a frame.
constexpr int kOutgoingBytes = 16 * kMaxSentLine;
// What the keep-alive reads for the frame thread while no frames run; lines beyond it are dropped (during a
// long pause most are stale state messages). PINGs are answered whatever the room left.
constexpr int kHeldBytes = 32 * 1024;
// The frame thread counts as away once it has not polled for this long (it polls every 0.11 s).
constexpr long long kQuietMs = 2000;

Lock lock;
bool lockReady = false;

// All below are guarded by lock.
NetSocket sock = kNoSocket;
bool lost = false;  // the keep-alive found the connection gone; the frame thread closes it
bool paused = false;
long long lastPollMs = 0;
char outgoing[kOutgoingBytes];
int outgoingCount = 0;
char held[kHeldBytes];
int heldCount = 0;
bool watching = false;   // the keep-alive has read from the socket since the frame thread last did
LineBuffer watchLines;   // the keep-alive's unfinished line

// Sends what waits, a line per call where the system takes it whole, as far as the system takes it now.
bool FlushLocked() {
    while (outgoingCount > 0) {
        const char* feed = static_cast<const char*>(memchr(outgoing, '\n', static_cast<size_t>(outgoingCount)));
        int length = feed ? static_cast<int>(feed - outgoing) + 1 : outgoingCount;
        int sent = NetSend(sock, outgoing, length);
        if (sent == kNetWouldBlock) return true;
        if (sent <= 0) return false;
        memmove(outgoing, outgoing + sent, static_cast<size_t>(outgoingCount - sent));
        outgoingCount -= sent;
    }
    return true;
}

void Hold(const char* bytes, int length) {
    if (length > kHeldBytes - heldCount) return;
    memcpy(held + heldCount, bytes, static_cast<size_t>(length));
    heldCount += length;
}

// One complete line the keep-alive read: a server PING is answered at once, anything else kept.
void WatchLine(const char* line, int length) {
    char text[kMaxSentLine + 1];
    int n = length;
    while (n > 0 && line[n - 1] == '\r') --n;
    if (n < static_cast<int>(sizeof text) && n >= 4 && memcmp(line, "PING", 4) == 0) {
        memcpy(text, line, static_cast<size_t>(n));
        text[n] = '\0';
        char pong[kMaxSentLine + 1];
        int room = kOutgoingBytes - outgoingCount;
        int pongLength = FormatPong(pong, sizeof pong, text) ? static_cast<int>(strlen(pong)) : 0;
        if (pongLength > 0 && pongLength <= room) {
            memcpy(outgoing + outgoingCount, pong, static_cast<size_t>(pongLength));
            outgoingCount += pongLength;
        }
        return;
    }
    if (length + 1 > kHeldBytes - heldCount) return;
    Hold(line, length);
    Hold("\n", 1);
}

void CloseLocked() {
    NetClose(sock);
    sock = kNoSocket;
    lost = false;
    outgoingCount = heldCount = 0;
    watching = false;
    ResetLineBuffer(watchLines);
}

}  // namespace

void LinkStart() {
    if (lockReady) return;
    LockInit(&lock);
    lockReady = true;
    Locked guard(&lock);
    sock = kNoSocket;
    paused = false;
    CloseLocked();
}

void LinkEnd() {
    if (!lockReady) return;
    LinkClose();
    LockDestroy(&lock);
    lockReady = false;
}

void LinkOpen(NetSocket s) {
    Locked guard(&lock);
    CloseLocked();
    sock = s;
    lastPollMs = MonotonicMs();
}

void LinkClose() {
    Locked guard(&lock);
    CloseLocked();
}

bool LinkIsOpen() {
    Locked guard(&lock);
    return sock != kNoSocket;
}

LinkResult LinkSend(const char* text, int length) {
    Locked guard(&lock);
    if (sock == kNoSocket || lost) return LinkResult::kGone;
    if (length > kOutgoingBytes - outgoingCount) return LinkResult::kFull;
    memcpy(outgoing + outgoingCount, text, static_cast<size_t>(length));
    outgoingCount += length;
    return FlushLocked() ? LinkResult::kOk : LinkResult::kGone;
}

bool LinkFlush() {
    Locked guard(&lock);
    lastPollMs = MonotonicMs();
    if (sock == kNoSocket || lost) return false;
    return FlushLocked();
}

int LinkRead(char* buffer, int size) {
    Locked guard(&lock);
    lastPollMs = MonotonicMs();
    paused = false;  // frames run: the host is not paused, whatever it said
    if (size <= 0) return kNetWouldBlock;
    if (watching && heldCount == 0) {
        // The keep-alive's unfinished line goes back to the frame thread ahead of the socket's next bytes.
        Hold(watchLines.data, watchLines.length);
        ResetLineBuffer(watchLines);
        watching = false;
    }
    if (heldCount > 0) {
        int n = heldCount < size ? heldCount : size;
        memcpy(buffer, held, static_cast<size_t>(n));
        memmove(held, held + n, static_cast<size_t>(heldCount - n));
        heldCount -= n;
        return n;
    }
    if (sock == kNoSocket || lost) return kNetError;
    int ready = NetReadable(sock);
    if (ready == 0) return kNetWouldBlock;
    if (ready < 0) return kNetError;
    return NetRecv(sock, buffer, size);
}

void LinkSetPaused(bool on) {
    if (!lockReady) return;
    Locked guard(&lock);
    paused = on;
    lastPollMs = MonotonicMs();
}

void LinkWatch(long long nowMs) {
    if (!lockReady) return;
    Locked guard(&lock);
    if (sock == kNoSocket || lost) return;
    if (!paused && nowMs - lastPollMs < kQuietMs) return;
    if (!watching) {
        ResetLineBuffer(watchLines);
        watching = true;
    }
    for (int reads = 0; reads < 16; ++reads) {
        if (NetReadable(sock) <= 0) break;
        int room = 0;
        char* at = ReadSpace(watchLines, &room);
        int count = NetRecv(sock, at, room);
        if (count == kNetWouldBlock) break;
        if (count <= 0) {
            lost = true;
            return;
        }
        TakeBytes(watchLines, count, &WatchLine);
    }
    if (!FlushLocked()) lost = true;
}

}  // namespace flotilla
