// irc/connection.cpp — the one TCP connection to the IRC server: connecting and registering, polling
// without waiting, and sending lines.
#include <stdio.h>
#include <string.h>

#include "core/scheduler.h"
#include "core/state.h"
#include "irc/connect_report.h"
#include "irc/dispatch.h"
#include "irc/irc.h"
#include "irc/line.h"
#include "irc/line_buffer.h"
#include "irc/messages.h"
#include "irc/nick_variant.h"
#include "irc/pacing.h"
#include "platform/net.h"

namespace flotilla {

namespace {

// A server that never answers costs at most this much of one frame, instead of the system's TCP
// time-out of minutes, every 10 s.
constexpr int kConnectTimeoutMs = 3000;
// After a refused nickname the next attempt waits this long: long enough for a server to notice that a
// dropped earlier connection of ours, which may still hold the nickname, is gone.
constexpr double kNickRetrySeconds = 30.0;

// The connection socket; kNoSocket before the first connection and after every close, so that a closed
// handle, which the system may since have given to another file, is never used again.
NetSocket connection = kNoSocket;
// The unfinished tail of the last read, completed by the next one.
LineBuffer incoming;
// The server accepted our nickname (its 001 welcome) on this connection.
bool registered = false;

void ClearConnectionFlags() {
    connected = false;
    telemetryJoined = false;
    orbiterJoined = false;
}

// Lines still waiting were meant for this connection; a new one starts with none.
void CloseConnection() {
    NetClose(connection);
    connection = kNoSocket;
    registered = false;
    ClearConnectionFlags();
    ResetPacing();
}

// The connection is gone (failed readiness test, end of stream, read error).
void DropConnection() {
    ShowHeldProgress();
    Say(kWhite, "Socket error. Disconnected.");
    CloseConnection();
}

// message is the console's text for the failed step; withReason adds a line naming the server and the
// system's reason ("127.0.0.1:1: Connection refused").
int FailConnect(const char* message, bool withReason) {
    char reason[512] = "";
    if (withReason) {
        char text[200];
        NetFailureText(text, sizeof text);
        snprintf(reason, sizeof reason, "%s:%d: %s", serverHost, serverPort, text);
    }
    AttemptFailed(message, reason);
    NetCleanup();
    return -1;
}

}  // namespace

int Connect(FlotillaMFD* mfd) {
    consoleMfd = mfd;
    BeginAttempt();
    Progress(bannerText);
    Progress("Connecting...");
    NetStartup();
    if (!NetCanCreateSockets()) return FailConnect("socket() failed", false);
    Progress("Socket open.");
    NetAddress server;
    if (!NetResolve(serverHost, serverPort, &server)) return FailConnect("Name lookup failed.", true);
    // A socket still open here is left from before a module reload: it would hold our nickname.
    if (connection != kNoSocket) NetClose(connection);
    registered = false;
    connection = NetOpen();
    if (connection == kNoSocket) return FailConnect("socket() failed.", false);
    if (!NetConnect(connection, server, kConnectTimeoutMs)) {
        NetClose(connection);
        connection = kNoSocket;
        return FailConnect("connect() failed", true);
    }
    Progress("Connected.");
    Progress("Sending NICK and USER");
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
    CheckHeldProgress(oapiGetSysTime());
    ReadAndDispatch();
    FlushLowPriority();
}

bool Registered() { return connected && registered; }

void NickAccepted() {
    registered = true;
    AttemptAccepted();
}

// A refused nickname leaves the connection unregistered, and the server drops it after its registration
// time-out anyway: close it now, say why in one line, and try again in kNickRetrySeconds.
void NickRefused(const char* l) {
    // We send NICK only to register, and a refusal closes the connection: lines after it in the same read
    // have nothing more to say.
    if (registered || connection == kNoSocket) return;
    char explanation[512];
    const char* reason = TakeText(l);
    if (IsNumeric(l, "433"))
        snprintf(explanation, sizeof explanation,
                 "Nickname %s is in use on the server; trying again in %.0f s. Choose another in netMFD.ini if it "
                 "is not yours.",
                 nickname, kNickRetrySeconds);
    else
        snprintf(explanation, sizeof explanation,
                 "Nickname %s is refused by the server (%.100s); trying again in %.0f s. Choose another in "
                 "netMFD.ini.",
                 nickname, reason ? reason : "no reason given", kNickRetrySeconds);
    AttemptRefused(explanation);
    CloseConnection();
    // The reconnect check fires once the clock is past its stamp plus its period.
    reconnectStamp = oapiGetSysTime() + kNickRetrySeconds - kReconnectPeriod;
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
    ResetAttempts();
    ResetNickVariant();
    registered = false;
}

}  // namespace flotilla
