// irc/connection.cpp — the one TCP connection to the IRC server: connecting and registering, polling
// without waiting, and sending lines.
#include <string.h>

#include "core/state.h"
#include "irc/dispatch.h"
#include "irc/irc.h"
#include "irc/line_buffer.h"
#include "irc/messages.h"
#include "irc/pacing.h"
#include "platform/net.h"

namespace flotilla {

namespace {

// A server that never answers costs at most this much of one frame, instead of the system's TCP
// time-out of minutes, every 10 s.
constexpr int kConnectTimeoutMs = 3000;

// The connection socket; kNoSocket before the first connection and after every close, so that a closed
// handle, which the system may since have given to another file, is never used again.
NetSocket connection = kNoSocket;
// The unfinished tail of the last read, completed by the next one.
LineBuffer incoming;

void ClearConnectionFlags() {
    connected = false;
    telemetryJoined = false;
    orbiterJoined = false;
}

// Lines still waiting were meant for this connection; a new one starts with none.
void CloseConnection() {
    NetClose(connection);
    connection = kNoSocket;
    ClearConnectionFlags();
    ResetPacing();
}

// The connection is gone (failed readiness test, end of stream, read error).
void DropConnection() {
    Say(kWhite, "Socket error. Disconnected.");
    CloseConnection();
}

int FailConnect(const char* message) {
    Say(kWhite, "%s", message);
    NetCleanup();
    return -1;
}

}  // namespace

int Connect(FlotillaMFD* mfd) {
    consoleMfd = mfd;
    Say(kWhite, "%s", bannerText);
    Say(kWhite, "Connecting...");
    NetStartup();
    if (!NetCanCreateSockets()) return FailConnect("socket() failed");
    Say(kWhite, "Socket open.");
    NetAddress server;
    if (!NetResolve(serverHost, serverPort, &server)) return FailConnect("Name lookup failed.");
    // A socket still open here is left from before a module reload: it would hold our nickname.
    if (connection != kNoSocket) NetClose(connection);
    connection = NetOpen();
    if (connection == kNoSocket) return FailConnect("socket() failed.");
    if (!NetConnect(connection, server, kConnectTimeoutMs)) {
        NetClose(connection);
        connection = kNoSocket;
        return FailConnect("connect() failed");
    }
    Say(kWhite, "Connected.");
    Say(kWhite, "Sending NICK and USER");
    ResetLineBuffer(incoming);
    ResetPacing();
    char nick[64];
    if (FormatNick(nick, sizeof nick, nickname)) SendLine(nick);
    SendLine(kUserLine);
    // Set even when a send failed: the next poll or send finds the loss.
    connected = true;
    return 0;
}

namespace {

void ReadAndDispatch() {
    int ready = connection == kNoSocket ? -1 : NetReadable(connection);
    if (ready == 0) return;
    if (ready < 0) {
        DropConnection();
        return;
    }
    int room = 0;
    char* at = ReadSpace(incoming, &room);
    int count = NetRecv(connection, at, room);
    if (count == kNetWouldBlock) return;
    if (count <= 0) {  // the server closed the connection, or a real error
        DropConnection();
        return;
    }
    TakeBytes(incoming, count, &DispatchLine);
}

}  // namespace

// The connection's turn: what the server sent is handled first, so that replies it asks for can go out in
// the same turn when the pace allows.
void PollSocket() {
    ReadAndDispatch();
    FlushLowPriority();
}

void SendLine(const char* text) {
    if (connection == kNoSocket) {
        ClearConnectionFlags();
        return;
    }
    if (!text || text[0] == '\0') return;
    size_t length = strlen(text);
    if (length > 0x7fffffff || NetSend(connection, text, static_cast<int>(length)) != static_cast<int>(length)) {
        CloseConnection();
        return;
    }
    ChargeLine();
}

void ResetIrc() {
    ResetLineBuffer(incoming);
    ResetPacing();
}

}  // namespace flotilla
