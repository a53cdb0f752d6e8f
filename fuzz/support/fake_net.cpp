// fuzz/support/fake_net.cpp — the socket calls of platform/net.h, scripted: reads come from a queue the fuzz
// target fills, sends are checked and counted, and nothing touches the network.
#include "support/fake_net.h"

#include <stdio.h>

#include <cstring>
#include <deque>
#include <string>

#include "platform/net.h"
#include "support/harness.h"

namespace {

constexpr flotilla::NetSocket kFakeSocket = 7;

std::deque<std::string> reads;
size_t linesSent = 0;
bool open = false;

}  // namespace

namespace fuzzsupport {

void NetReset() {
    reads.clear();
    linesSent = 0;
    open = false;
}

void NetQueueRead(const char* data, size_t length) {
    if (length > 0) reads.emplace_back(data, length);
}

bool NetPending() { return !reads.empty(); }
size_t NetLinesSent() { return linesSent; }

}  // namespace fuzzsupport

namespace flotilla {

void NetStartup() {}
void NetCleanup() {}
bool NetCanCreateSockets() { return true; }

bool NetNumericAddress(const char* host, int port, NetAddress* addr) {
    if (!host || !addr || port < 1 || port > 65535) return false;
    std::memset(addr, 0, sizeof *addr);
    return true;
}

bool NetResolve(const char* host, int port, NetAddress* addr, char* failure, int failureSize) {
    if (failure && failureSize > 0) failure[0] = '\0';
    return NetNumericAddress(host, port, addr);
}

NetSocket NetOpen() {
    open = true;
    return kFakeSocket;
}

int NetConnectStart(NetSocket sock, const NetAddress&) {
    return sock == kFakeSocket && open ? kConnectDone : kConnectFailed;
}
int NetConnectCheck(NetSocket sock) { return sock == kFakeSocket && open ? kConnectDone : kConnectFailed; }
void NetConnectTimedOut() {}

int NetReadable(NetSocket sock) {
    if (sock != kFakeSocket || !open) fuzzsupport::Fail("readiness test on a socket that is not open");
    return reads.empty() ? 0 : 1;
}

int NetRecv(NetSocket sock, char* buffer, int size) {
    if (sock != kFakeSocket || !open) fuzzsupport::Fail("read on a socket that is not open");
    if (size <= 0) fuzzsupport::Fail("read with room for %d bytes", size);
    if (reads.empty()) return kNetWouldBlock;
    std::string& front = reads.front();
    size_t n = front.size() < static_cast<size_t>(size) ? front.size() : static_cast<size_t>(size);
    std::memcpy(buffer, front.data(), n);
    front.erase(0, n);
    if (front.empty()) reads.pop_front();
    return static_cast<int>(n);
}

// Every send is one whole IRC line: a single line feed at its end, and no carriage return or zero byte that
// would let a server read a second command out of it.
int NetSend(NetSocket sock, const char* data, int length) {
    if (sock != kFakeSocket || !open) fuzzsupport::Fail("send on a socket that is not open");
    if (!data || length <= 0) fuzzsupport::Fail("empty send");
    const char* feed = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(length)));
    if (feed != data + length - 1) fuzzsupport::Fail("sent line does not end at its only line feed: %.*s", length, data);
    if (std::memchr(data, '\r', static_cast<size_t>(length)) || std::memchr(data, '\0', static_cast<size_t>(length)))
        fuzzsupport::Fail("sent line holds a carriage return or a zero byte: %.*s", length, data);
    ++linesSent;
    return length;
}

void NetClose(NetSocket sock) {
    if (sock == kFakeSocket) open = false;
}

void NetFailureText(char* out, int size) {
    if (out && size > 0) snprintf(out, static_cast<size_t>(size), "%s", "fake failure");
}

}  // namespace flotilla
