// platform/net_posix.cpp — the TCP socket calls on POSIX systems (BSD sockets, poll, MSG_NOSIGNAL).
#ifndef _WIN32

#include "platform/net.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdio.h>
#include <string.h>
#include <strings.h>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0  // systems without it set SO_NOSIGPIPE on the socket instead (NetOpen)
#endif

namespace flotilla {

static_assert(sizeof(sockaddr_in) <= sizeof(NetAddress), "NetAddress too small for sockaddr_in");

namespace {

// A send that cannot finish in this time comes back short, and the caller drops the connection
// instead of freezing the host's frame on a server that stopped reading.
constexpr int kSendTimeoutSeconds = 5;

// The last failure of NetResolve (a getaddrinfo code) or NetConnect (an errno value), for NetFailureText.
int lookupFailure = 0;
int connectFailure = 0;

// RFC 6761: names under "invalid" are never looked up.
bool IsReservedInvalid(const char* host) {
    size_t n = strlen(host);
    while (n > 0 && host[n - 1] == '.') --n;
    return n >= 8 && strncasecmp(host + n - 8, ".invalid", 8) == 0;
}

int RawSocket() {
#ifdef SOCK_CLOEXEC
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#else
    return socket(AF_INET, SOCK_STREAM, 0);
#endif
}

bool SetBlocking(int fd, bool blocking) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

// Waits until a non-blocking connect has finished or timeoutMs has passed; true when it succeeded.
bool FinishConnect(int fd, int timeoutMs) {
    pollfd p{fd, POLLOUT, 0};
    int r;
    do {
        r = poll(&p, 1, timeoutMs);  // an interrupted wait starts again; at worst it lasts twice as long
    } while (r < 0 && errno == EINTR);
    if (r <= 0) {
        if (r == 0) errno = ETIMEDOUT;
        return false;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return false;
    errno = error;
    return error == 0;
}

}  // namespace

void NetStartup() {}
void NetCleanup() {}

bool NetCanCreateSockets() {
    int fd = RawSocket();
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool NetResolve(const char* host, int port, NetAddress* addr) {
    if (!host || !addr || port <= 0 || port > 65535) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    lookupFailure = IsReservedInvalid(host) ? EAI_NONAME : getaddrinfo(host, nullptr, &hints, &result);
    if (lookupFailure == EAI_SYSTEM) connectFailure = errno;
    if (lookupFailure != 0 || !result) {
        if (lookupFailure == 0) lookupFailure = EAI_NONAME;
        return false;
    }
    sockaddr_in sin{};
    memcpy(&sin, result->ai_addr, sizeof sin);
    freeaddrinfo(result);
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(port));
    memset(addr->bytes, 0, sizeof addr->bytes);
    memcpy(addr->bytes, &sin, sizeof sin);
    return true;
}

NetSocket NetOpen() {
    int fd = RawSocket();
    if (fd < 0) return kNoSocket;
#ifdef SO_NOSIGPIPE
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
    return fd;
}

bool NetConnect(NetSocket sock, const NetAddress& addr, int timeoutMs) {
    int fd = static_cast<int>(sock);
    lookupFailure = 0;
    if (!SetBlocking(fd, false)) {
        connectFailure = errno;
        return false;
    }
    sockaddr_in sin;
    memcpy(&sin, addr.bytes, sizeof sin);
    bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) == 0;
    if (!ok && (errno == EINPROGRESS || errno == EINTR)) ok = FinishConnect(fd, timeoutMs);
    if (!ok || !SetBlocking(fd, true)) {
        connectFailure = errno;
        return false;
    }
    timeval tv{kSendTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // Every line is a whole message sent with one call: without this the second of two lines sent together
    // would wait for the server's acknowledgement of the first (up to 40 ms on a delayed acknowledgement).
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

int NetReadable(NetSocket sock) {
    pollfd p{static_cast<int>(sock), POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    if (p.revents & POLLNVAL) return -1;
    return 1;  // data, end of stream or an error: the read tells which
}

int NetRecv(NetSocket sock, char* buffer, int size) {
    if (size <= 0) return kNetWouldBlock;
    ssize_t n = recv(static_cast<int>(sock), buffer, static_cast<size_t>(size), MSG_DONTWAIT);
    if (n > 0) return static_cast<int>(n);
    if (n == 0) return kNetClosed;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kNetWouldBlock;
    return kNetError;
}

int NetSend(NetSocket sock, const char* data, int length) {
    ssize_t n;
    do {
        n = send(static_cast<int>(sock), data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);  // interrupted before anything went out: nothing is sent twice
    return n < 0 ? -1 : static_cast<int>(n);
}

void NetClose(NetSocket sock) {
    if (sock != kNoSocket) close(static_cast<int>(sock));
}

void NetFailureText(char* out, int size) {
    if (!out || size <= 0) return;
    const char* text = lookupFailure == EAI_SYSTEM ? strerror(connectFailure)
                       : lookupFailure != 0       ? gai_strerror(lookupFailure)
                                                  : strerror(connectFailure);
    snprintf(out, static_cast<size_t>(size), "%s", text ? text : "unknown error");
}

}  // namespace flotilla

#endif  // !_WIN32
