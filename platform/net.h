// platform/net.h — the few TCP socket calls the IRC connection needs: POSIX sockets, or Windows Sockets under _WIN32.
// Nothing here waits: the name lookup, which can, runs on the network worker.
#pragma once

#include <stdint.h>

namespace flotilla {

// A socket handle wide enough for both systems; kNoSocket means none.
typedef intptr_t NetSocket;
constexpr NetSocket kNoSocket = -1;

// An IPv4 address and port, in the system's own socket address form.
struct NetAddress {
    unsigned char bytes[16];
};

// Results of NetRecv and NetSend other than a byte count.
constexpr int kNetClosed = 0;      // the peer closed the connection
constexpr int kNetError = -1;      // a real error: the connection is gone
constexpr int kNetWouldBlock = -2; // nothing to read (or no room to send) now, or interrupted: try again later

// Results of NetConnectStart and NetConnectCheck.
constexpr int kConnectDone = 1;
constexpr int kConnectPending = 0;
constexpr int kConnectFailed = -1;

// Start and end of the socket library (WSAStartup/WSACleanup; nothing on POSIX).
void NetStartup();
void NetCleanup();
// True when an IPv4 TCP stream socket can be created (checked by making one and closing it again).
bool NetCanCreateSockets();
// Fills addr when host is a dotted IPv4 address, without any lookup (never waits).
bool NetNumericAddress(const char* host, int port, NetAddress* addr);
// Looks up host (a name or a dotted address) and fills addr with its first IPv4 address and port; on
// failure writes the system's reason to failure. May wait for name servers: the worker calls it. A name
// under the reserved top-level domain "invalid" never exists and fails at once, without asking a server.
bool NetResolve(const char* host, int port, NetAddress* addr, char* failure, int failureSize);
// A new IPv4 TCP stream socket that never blocks, or kNoSocket.
NetSocket NetOpen();
// Begins a connection without waiting; NetConnectCheck then tells, without waiting, whether it has finished.
int NetConnectStart(NetSocket sock, const NetAddress& addr);
int NetConnectCheck(NetSocket sock);
// Records that the caller gave up on a pending connect, so that NetFailureText says "timed out".
void NetConnectTimedOut();
// Zero-timeout readiness test: 1 when a read will not wait (data, or the peer closed), 0 when nothing waits,
// -1 when the test itself fails.
int NetReadable(NetSocket sock);
// Reads at most size bytes without waiting: the byte count, or kNetClosed, kNetError, kNetWouldBlock.
int NetRecv(NetSocket sock, char* buffer, int size);
// Sends at most length bytes without waiting (never raising SIGPIPE): the number sent, kNetWouldBlock when
// the system's buffer has no room, or kNetError.
int NetSend(NetSocket sock, const char* data, int length);
void NetClose(NetSocket sock);
// The system's reason for the last failed connect ("Connection refused"), cut to size.
void NetFailureText(char* out, int size);

}  // namespace flotilla
