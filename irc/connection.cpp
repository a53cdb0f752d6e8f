// irc/connection.cpp — the one TCP connection to the IRC server: connecting and registering across frames,
// polling and sending without waiting.
#include <stdio.h>
#include <string.h>

#include "core/scheduler.h"
#include "core/state.h"
#include "irc/connect_report.h"
#include "irc/dispatch.h"
#include "irc/irc.h"
#include "irc/line.h"
#include "irc/line_buffer.h"
#include "irc/link.h"
#include "irc/messages.h"
#include "irc/nick_variant.h"
#include "irc/pacing.h"
#include "irc/worker.h"
#include "platform/net.h"

namespace flotilla {

namespace {

// A server that never answers is given up after this much host time, counted across frames.
constexpr double kConnectTimeoutSeconds = 3.0;
// A server that accepts the connection but never welcomes us is left after this long, and the reconnect
// timer tries again.
constexpr double kWelcomeTimeoutSeconds = 30.0;
// Sent at unload: the server frees our nickname at once instead of at its ping time-out.
constexpr const char* kQuitLine = "QUIT\n";
// After a refused nickname the next attempt waits this long: long enough for a server to notice that a
// dropped earlier connection of ours, which may still hold the nickname, is gone.
constexpr double kNickRetrySeconds = 30.0;

// Where an attempt stands between frames: the name lookup on the worker, or a connect not yet finished.
enum class Attempt { kNone, kLookingUp, kConnecting };

Attempt attempt = Attempt::kNone;
double attemptStamp = 0.0;       // host time the connect began
NetSocket pending = kNoSocket;   // the socket of a connect under way
// The unfinished tail of the last read, completed by the next one.
LineBuffer incoming;
// The server accepted our nickname (its 001 welcome) on this connection.
bool registered = false;
double connectedStamp = 0.0;  // host time the registration lines went out

void ClearConnectionFlags() {
    connected = false;
    telemetryJoined = false;
    orbiterJoined = false;
}

// Lines still waiting were meant for this connection; a new one starts with none.
void CloseConnection() {
    LinkClose();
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

void AbandonAttempt() {
    NetClose(pending);
    pending = kNoSocket;
    attempt = Attempt::kNone;
    LookupAbandon();
}

// message is the console's text for the failed step; reason, when given, is the system's, shown in a line
// naming the server ("127.0.0.1:1: Connection refused").
int FailConnect(const char* message, const char* reason) {
    AbandonAttempt();
    char line[512] = "";
    if (reason) snprintf(line, sizeof line, "%s:%d: %s", serverHost, serverPort, reason);
    AttemptFailed(message, line);
    NetCleanup();
    return -1;
}

int FailConnectWithSystemReason() {
    char text[200];
    NetFailureText(text, sizeof text);
    return FailConnect("connect() failed", text);
}

// The connect has finished: the registration lines go out and the connection stands.
int Established() {
    LinkOpen(pending);
    pending = kNoSocket;
    attempt = Attempt::kNone;
    Progress("Connected.");
    Progress("Sending NICK and USER");
    ResetLineBuffer(incoming);
    ResetPacing();
    registered = false;
    connectedStamp = oapiGetSysTime();
    char nick[64];
    if (FormatNick(nick, sizeof nick, nickname)) SendLine(nick);
    SendLine(kUserLine);
    // Set even when a send failed: the next poll or send finds the loss.
    connected = true;
    return 0;
}

int BeginConnect(const NetAddress& server) {
    pending = NetOpen();
    if (pending == kNoSocket) return FailConnect("socket() failed.", nullptr);
    int state = NetConnectStart(pending, server);
    if (state == kConnectFailed) return FailConnectWithSystemReason();
    if (state == kConnectDone) return Established();
    attempt = Attempt::kConnecting;
    attemptStamp = oapiGetSysTime();
    return 0;
}

void ContinueLookup() {
    NetAddress server;
    char failure[200];
    int state = LookupResult(&server, failure, sizeof failure);
    if (state == kLookupFailed) FailConnect("Name lookup failed.", failure);
    if (state == kLookupDone) BeginConnect(server);
}

void ContinueConnecting() {
    int state = NetConnectCheck(pending);
    if (state == kConnectDone) {
        Established();
        return;
    }
    double now = oapiGetSysTime();
    if (now < attemptStamp) attemptStamp = now;  // the host's clock restarted with a new session
    if (state == kConnectPending && now - attemptStamp <= kConnectTimeoutSeconds) return;
    if (state == kConnectPending) NetConnectTimedOut();
    FailConnectWithSystemReason();
}

}  // namespace

// Every step that can wait runs elsewhere or later: a numeric address needs no lookup, a name goes to the
// worker, and the connect is finished by ContinueConnect in later frames. An attempt that can finish at once
// (a refused or accepted loopback connect) does.
int Connect(FlotillaMFD* mfd) {
    consoleMfd = mfd;
    if (attempt != Attempt::kNone) return 0;  // one attempt at a time; it reports on this page from now on
    BeginAttempt();
    Progress(bannerText);
    Progress("Connecting...");
    NetStartup();
    if (!NetCanCreateSockets()) return FailConnect("socket() failed", nullptr);
    Progress("Socket open.");
    // A socket still open here is left from an earlier connection: it would hold our nickname.
    LinkClose();
    registered = false;
    // The worker also keeps the connection alive while no frames run: started for every connection.
    bool worker = WorkerStart();
    NetAddress server;
    if (NetNumericAddress(serverHost, serverPort, &server)) return BeginConnect(server);
    if (worker) {
        LookupBegin(serverHost, serverPort);
        attempt = Attempt::kLookingUp;
        return 0;
    }
    char failure[200];
    if (!NetResolve(serverHost, serverPort, &server, failure, sizeof failure))
        return FailConnect("Name lookup failed.", failure);
    return BeginConnect(server);
}

void ContinueConnect() {
    if (attempt == Attempt::kLookingUp) ContinueLookup();
    else if (attempt == Attempt::kConnecting) ContinueConnecting();
}

bool Connecting() { return attempt != Attempt::kNone; }

namespace {

void ReadAndDispatch() {
    int room = 0;
    char* at = ReadSpace(incoming, &room);
    int count = LinkRead(at, room);
    if (count == kNetWouldBlock) return;
    if (count <= 0) {  // the server closed the connection, or a real error
        DropConnection();
        return;
    }
    TakeBytes(incoming, count, &DispatchLine);
}

// A server that accepted the connection but never welcomes us would hold it for ever.
bool WelcomeOverdue() {
    if (registered) return false;
    double now = oapiGetSysTime();
    if (now < connectedStamp) connectedStamp = now;
    return now - connectedStamp > kWelcomeTimeoutSeconds;
}

}  // namespace

// The connection's turn: what the server sent is handled first, so that replies it asks for can go out in
// the same turn when the pace allows.
void PollSocket() {
    CheckHeldProgress(oapiGetSysTime());
    if (!LinkFlush()) {
        DropConnection();
        return;
    }
    ReadAndDispatch();
    if (connected && WelcomeOverdue()) {
        AttemptFailed("No welcome from the server in 30 s. Disconnected.", nullptr);
        CloseConnection();
        return;
    }
    FlushLowPriority();
}

bool Registered() { return connected && registered; }

bool AwaitingWelcome() { return connected && !registered; }

void NickAccepted() {
    registered = true;
    AttemptAccepted();
}

// A refused nickname leaves the connection unregistered, and the server drops it after its registration
// time-out anyway: close it now, say why in one line, and try again in kNickRetrySeconds.
void NickRefused(const char* l) {
    // We send NICK only to register, and a refusal closes the connection: lines after it in the same read
    // have nothing more to say.
    if (registered || !LinkIsOpen()) return;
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

// Lines are queued and written without waiting; a server that stops reading fills the queue and costs the
// connection (with a line that says so), never a frame.
void SendLine(const char* text) {
    if (!LinkIsOpen()) {
        ClearConnectionFlags();
        return;
    }
    if (!text || text[0] == '\0') return;
    size_t length = strlen(text);
    LinkResult sent = length > 0x7fffffff ? LinkResult::kGone : LinkSend(text, static_cast<int>(length));
    if (sent == LinkResult::kFull) {
        ShowHeldProgress();
        Say(kWhite, "The server reads nothing we send. Disconnected.");
    }
    if (sent != LinkResult::kOk) {
        CloseConnection();
        return;
    }
    ChargeLine();
}

void ResetIrc() {
    LinkStart();
    AbandonAttempt();
    ResetLineBuffer(incoming);
    ResetPacing();
    ResetAttempts();
    ResetNickVariant();
    registered = false;
}

}  // namespace flotilla

namespace flotilla {

// Unload: the server hears that we leave (so that our nickname is free at once for a reloaded module), the
// socket is closed and the worker ends before the module's code goes away.
void EndIrc() {
    if (LinkIsOpen()) LinkSend(kQuitLine, static_cast<int>(strlen(kQuitLine)));
    LinkClose();
    AbandonAttempt();
    WorkerStop();
    LinkEnd();
    registered = false;
    ClearConnectionFlags();
}

void PauseNetwork(bool paused) { LinkSetPaused(paused); }

}  // namespace flotilla
