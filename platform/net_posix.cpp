// platform/net_posix.cpp — the TCP socket calls on POSIX systems (BSD sockets, poll, MSG_NOSIGNAL), none of
// which waits except the name lookup.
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

// The errno value of the last failed connect, for NetFailureText. Only the frame thread connects.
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

void Fill(NetAddress* addr, sockaddr_in sin, int port) {
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(port));
    memset(addr->bytes, 0, sizeof addr->bytes);
    memcpy(addr->bytes, &sin, sizeof sin);
}

// A finished connect: lines leave at once from now on. Without TCP_NODELAY the second of two lines sent
// together would wait for the server's acknowledgement of the first (up to 40 ms on a delayed one).
int Finished(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return kConnectDone;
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

bool NetNumericAddress(const char* host, int port, NetAddress* addr) {
    if (!host || !addr || port <= 0 || port > 65535) return false;
    sockaddr_in sin{};
    if (inet_pton(AF_INET, host, &sin.sin_addr) != 1) return false;
    Fill(addr, sin, port);
    return true;
}

bool NetResolve(const char* host, int port, NetAddress* addr, char* failure, int failureSize) {
    if (failure && failureSize > 0) failure[0] = '\0';
    if (!host || !addr || port <= 0 || port > 65535) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    int code = IsReservedInvalid(host) ? EAI_NONAME : getaddrinfo(host, nullptr, &hints, &result);
    int error = errno;
    if (code != 0 || !result) {
        if (code == 0) code = EAI_NONAME;
        // Both texts come from the C library's constant tables (the lookup runs on the worker).
        if (failure && failureSize > 0)
            snprintf(failure, static_cast<size_t>(failureSize), "%s",
                     code == EAI_SYSTEM ? strerror(error) : gai_strerror(code));
        return false;
    }
    sockaddr_in sin{};
    memcpy(&sin, result->ai_addr, sizeof sin);
    freeaddrinfo(result);
    Fill(addr, sin, port);
    return true;
}

NetSocket NetOpen() {
    int fd = RawSocket();
    if (fd < 0) return kNoSocket;
#ifdef SO_NOSIGPIPE
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        close(fd);
        return kNoSocket;
    }
    return fd;
}

int NetConnectStart(NetSocket sock, const NetAddress& addr) {
    int fd = static_cast<int>(sock);
    sockaddr_in sin;
    memcpy(&sin, addr.bytes, sizeof sin);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) == 0) return Finished(fd);
    if (errno == EINPROGRESS || errno == EINTR) return NetConnectCheck(sock);
    connectFailure = errno;
    return kConnectFailed;
}

int NetConnectCheck(NetSocket sock) {
    int fd = static_cast<int>(sock);
    pollfd p{fd, POLLOUT, 0};
    int r = poll(&p, 1, 0);
    if (r == 0 || (r < 0 && errno == EINTR)) return kConnectPending;
    if (r < 0) {
        connectFailure = errno;
        return kConnectFailed;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) error = errno;
    if (error != 0) {
        connectFailure = error;
        return kConnectFailed;
    }
    return Finished(fd);
}

void NetConnectTimedOut() { connectFailure = ETIMEDOUT; }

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
        n = send(static_cast<int>(sock), data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);  // interrupted before anything went out: nothing is sent twice
    if (n >= 0) return static_cast<int>(n);
    return errno == EAGAIN || errno == EWOULDBLOCK ? kNetWouldBlock : kNetError;
}

void NetClose(NetSocket sock) {
    if (sock != kNoSocket) close(static_cast<int>(sock));
}

void NetFailureText(char* out, int size) {
    if (!out || size <= 0) return;
    const char* text = strerror(connectFailure);
    snprintf(out, static_cast<size_t>(size), "%s", text ? text : "unknown error");
}

}  // namespace flotilla

#endif  // !_WIN32
