// platform/net.h — the few TCP socket calls the IRC connection needs: POSIX sockets, or Windows Sockets under _WIN32.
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

// Results of NetRecv other than a byte count.
constexpr int kNetClosed = 0;      // the peer closed the connection
constexpr int kNetError = -1;      // a real error: the connection is gone
constexpr int kNetWouldBlock = -2; // nothing to read now, or interrupted: try again later

// Start and end of the socket library (WSAStartup/WSACleanup; nothing on POSIX).
void NetStartup();
void NetCleanup();
// True when an IPv4 TCP stream socket can be created (checked by making one and closing it again).
bool NetCanCreateSockets();
// Looks up host (a name or a dotted address) and fills addr with its first IPv4 address and port. A name
// under the reserved top-level domain "invalid" never exists and fails at once, without asking a server.
bool NetResolve(const char* host, int port, NetAddress* addr);
// A new IPv4 TCP stream socket, or kNoSocket.
NetSocket NetOpen();
// Connects, giving up after timeoutMs so that a silent address cannot stall the caller for minutes.
// On success the socket is left blocking, for one blocking send per line.
bool NetConnect(NetSocket sock, const NetAddress& addr, int timeoutMs);
// Zero-timeout readiness test: 1 when a read will not wait (data, or the peer closed), 0 when nothing waits,
// -1 when the test itself fails.
int NetReadable(NetSocket sock);
// Reads at most size bytes without waiting: the byte count, or kNetClosed, kNetError, kNetWouldBlock.
int NetRecv(NetSocket sock, char* buffer, int size);
// Sends length bytes with one call (never raising SIGPIPE): the number of bytes sent, or -1.
int NetSend(NetSocket sock, const char* data, int length);
void NetClose(NetSocket sock);
// The system's reason for the last failed NetResolve or NetConnect ("Connection refused"), cut to size.
void NetFailureText(char* out, int size);

}  // namespace flotilla
