// irc/link.h — the standing connection's socket, shared by the frame thread and the network worker under one
// lock: a bounded outgoing buffer written without waiting, and the keep-alive that answers the server's PINGs
// while no frames run (the host paused, between sessions, or a frame that takes seconds).
#pragma once

#include "platform/net.h"

namespace flotilla {

enum class LinkResult { kOk, kGone, kFull };

// Module start and end: the lock's life. LinkEnd closes a standing socket first.
void LinkStart();
void LinkEnd();

// Frame thread. LinkOpen takes a connected socket (closing any earlier one); LinkClose closes it.
void LinkOpen(NetSocket sock);
void LinkClose();
bool LinkIsOpen();
// Queues one line and writes what the system takes now. kFull when the server has not read the lines
// already waiting for long enough to fill the buffer, kGone on a failed send.
LinkResult LinkSend(const char* text, int length);
// Writes what still waits; false when the connection is gone.
bool LinkFlush();
// The next received bytes: those the keep-alive held back first, then the socket's. A byte count, or
// kNetWouldBlock, kNetClosed, kNetError as NetRecv gives them. Marks the frame thread as polling.
int LinkRead(char* buffer, int size);
// Between the host's pause and resume the keep-alive watches at once instead of after a quiet spell.
void LinkSetPaused(bool paused);

// Network worker: when no frame has polled for a while (or the host is paused), reads what the server sent,
// answers its PINGs, keeps the rest for the frame thread and sends what waits.
void LinkWatch(long long nowMs);

}  // namespace flotilla
