// platform/net_win32.cpp — the TCP socket calls on Windows (Windows Sockets 2).
#ifdef _WIN32

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdio.h>
#include <string.h>

#include "platform/net.h"

#ifdef _MSC_VER
#pragma comment(lib, "ws2_32.lib")
#endif

namespace flotilla {

// The sockaddr_in is stored byte for byte in NetAddress, so it has to fit.
static_assert(sizeof(sockaddr_in) <= sizeof(NetAddress), "NetAddress too small for sockaddr_in");

namespace {

// The Windows Sockets error of the last failed connect, for NetFailureText. Only the frame thread connects.
int lastFailure = 0;

// RFC 6761: names under "invalid" are never looked up.
bool IsReservedInvalid(const char* host) {
    // Trailing dots are dropped and case is ignored, so "irc.invalid." and "IRC.INVALID" both
    // match; n >= 8 demands the whole ".invalid" suffix, so a bare "invalid" does not.
    size_t n = strlen(host);
    while (n > 0 && host[n - 1] == '.') --n;
    return n >= 8 && _strnicmp(host + n - 8, ".invalid", 8) == 0;
}

SOCKET Raw(NetSocket sock) { return static_cast<SOCKET>(sock); }

// Wrap turns INVALID_SOCKET into kNoSocket, so callers test a single value on both systems.
NetSocket Wrap(SOCKET s) { return s == INVALID_SOCKET ? kNoSocket : static_cast<NetSocket>(s); }

// sin comes by value, so setting family and port leaves the caller's copy alone; the bytes of
// NetAddress past sockaddr_in are zeroed.
void Fill(NetAddress* addr, sockaddr_in sin, int port) {
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<u_short>(port));
    memset(addr->bytes, 0, sizeof addr->bytes);
    memcpy(addr->bytes, &sin, sizeof sin);
}

// The system's wording of a Windows Sockets error, without the full stop and line end FormatMessage puts
// behind it.
void ErrorText(int error, char* out, int size) {
    if (!out || size <= 0) return;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(error), 0, out, static_cast<DWORD>(size), nullptr);
    // FormatMessageA returns 0 when the system has no wording for the code; the number is shown
    // instead.
    if (n == 0) {
        snprintf(out, static_cast<size_t>(size), "Windows Sockets error %d", error);
        return;
    }
    while (n > 0 && (out[n - 1] == '\r' || out[n - 1] == '\n' || out[n - 1] == ' ' || out[n - 1] == '.')) out[--n] = '\0';
}

// A finished connect: lines leave at once from now on (Nagle's algorithm would hold the second of two lines
// until the first is acknowledged).
int Finished(SOCKET s) {
    // Reached both from an immediate connect and from NetConnectCheck; a failing setsockopt only
    // leaves Nagle's algorithm on, so its result is ignored.
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    return kConnectDone;
}

}  // namespace

void NetStartup() {
    WSADATA data;
    WSAStartup(0x0FFF, &data);  // the highest version the stack offers; the result is not needed
}

void NetCleanup() { WSACleanup(); }

bool NetCanCreateSockets() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return false;
    closesocket(s);
    return true;
}

bool NetNumericAddress(const char* host, int port, NetAddress* addr) {
    if (!host || !addr || port <= 0 || port > 65535) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;  // a dotted address only: never asks a name server
    addrinfo* result = nullptr;
    // Anything that is not a dotted IPv4 address, a name included, makes getaddrinfo fail here.
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result) return false;
    sockaddr_in sin{};
    // Only the first result is used; the lookup asks for no service, so Fill sets the port.
    memcpy(&sin, result->ai_addr, sizeof sin);
    freeaddrinfo(result);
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
    // getaddrinfo returns Windows Sockets codes, so a reserved name gets the same wording as a
    // name the servers do not know, without any query; a zero code with no result is also reported
    // as not found.
    int code = IsReservedInvalid(host) ? WSAHOST_NOT_FOUND : getaddrinfo(host, nullptr, &hints, &result);
    if (code != 0 || !result) {
        ErrorText(code != 0 ? code : WSAHOST_NOT_FOUND, failure, failureSize);
        return false;
    }
    sockaddr_in sin{};
    memcpy(&sin, result->ai_addr, sizeof sin);
    freeaddrinfo(result);
    Fill(addr, sin, port);
    return true;
}

NetSocket NetOpen() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return kNoSocket;
    u_long nonBlocking = 1;
    // If the socket cannot be made non-blocking it is closed, so a blocking socket never reaches
    // the caller.
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        closesocket(s);
        return kNoSocket;
    }
    return Wrap(s);
}

int NetConnectStart(NetSocket sock, const NetAddress& addr) {
    SOCKET s = Raw(sock);
    sockaddr_in sin;
    memcpy(&sin, addr.bytes, sizeof sin);
    if (connect(s, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) == 0) return Finished(s);
    // lastFailure is set before the outcome is known; when the connect is pending, NetConnectCheck
    // overwrites it.
    lastFailure = WSAGetLastError();
    if (lastFailure == WSAEWOULDBLOCK) return NetConnectCheck(sock);
    return kConnectFailed;
}

int NetConnectCheck(NetSocket sock) {
    SOCKET s = Raw(sock);
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval tv{0, 0};
    // The first argument of select is ignored on Windows; a writable socket means connected, one
    // in the failed set means the attempt failed, and the zero timeout keeps the test from
    // waiting.
    int r = select(0, nullptr, &writable, &failed, &tv);
    if (r == 0) return kConnectPending;
    if (r < 0) {
        lastFailure = WSAGetLastError();
        return kConnectFailed;
    }
    int error = 0;
    int length = sizeof error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) error = WSAGetLastError();
    bool refused = FD_ISSET(s, &failed) != 0;
    // When SO_ERROR reports nothing but the socket is in the failed set, the failure is reported
    // as refused; zero here means the connect finished.
    lastFailure = error != 0 ? error : refused ? WSAECONNREFUSED : 0;
    return lastFailure == 0 ? Finished(s) : kConnectFailed;
}

void NetConnectTimedOut() { lastFailure = WSAETIMEDOUT; }

int NetReadable(NetSocket sock) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Raw(sock), &readable);
    timeval tv{0, 0};
    int r = select(0, &readable, nullptr, nullptr, &tv);
    // SOCKET_ERROR is what select answers when the test itself fails.
    if (r == SOCKET_ERROR) return -1;
    return r > 0 ? 1 : 0;
}

int NetRecv(NetSocket sock, char* buffer, int size) {
    if (size <= 0) return kNetWouldBlock;
    int n = recv(Raw(sock), buffer, size, 0);  // the socket never blocks
    if (n > 0) return n;
    if (n == 0) return kNetClosed;
    int error = WSAGetLastError();
    // WSAEINTR is treated like an empty socket, so the caller simply reads again later.
    if (error == WSAEWOULDBLOCK || error == WSAEINTR) return kNetWouldBlock;
    return kNetError;
}

int NetSend(NetSocket sock, const char* data, int length) {
    // Windows raises no SIGPIPE, so no flag is needed; the socket's non-blocking mode turns a full
    // buffer into WSAEWOULDBLOCK.
    int n = send(Raw(sock), data, length, 0);
    if (n != SOCKET_ERROR) return n;
    return WSAGetLastError() == WSAEWOULDBLOCK ? kNetWouldBlock : kNetError;
}

void NetClose(NetSocket sock) {
    if (sock != kNoSocket) closesocket(Raw(sock));
}

// NetConnectTimedOut stores WSAETIMEDOUT, so a give-up reads in the system's own wording like any
// other failure.
void NetFailureText(char* out, int size) { ErrorText(lastFailure, out, size); }

}  // namespace flotilla

#endif  // _WIN32
