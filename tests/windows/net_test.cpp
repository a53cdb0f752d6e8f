// tests/windows/net_test.cpp — the Windows Sockets calls of the IRC connection, against a listener on 127.0.0.1
// in this process: resolving, connecting, readiness, reading, sending, the peer closing or resetting.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <string>

#include "check.h"
#include "platform/net.h"

using namespace flotilla;
using wintest::Fail;

namespace {

// A listening socket on 127.0.0.1 on a port the system picks, and the one connection it accepts.
class Listener {
public:
    Listener() {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sin.sin_port = 0;
        int length = sizeof sin;
        if (bind(listen_, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 || listen(listen_, 4) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr*>(&sin), &length) != 0) {
            Fail(__FILE__, __LINE__, "cannot listen on 127.0.0.1");
            return;
        }
        port_ = ntohs(sin.sin_port);
    }
    ~Listener() {
        if (peer_ != INVALID_SOCKET) closesocket(peer_);
        closesocket(listen_);
    }
    int port() const { return port_; }
    // Accepts the connection the module's side has made (waits at most 5 s).
    bool Accept() {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listen_, &readable);
        timeval tv{5, 0};
        if (select(0, &readable, nullptr, nullptr, &tv) != 1) return false;
        peer_ = accept(listen_, nullptr, nullptr);
        return peer_ != INVALID_SOCKET;
    }
    void Send(const std::string& bytes) { send(peer_, bytes.data(), static_cast<int>(bytes.size()), 0); }
    // Reads until want bytes have come or 5 s have passed.
    std::string Receive(size_t want) {
        std::string out;
        DWORD end = GetTickCount() + 5000;
        while (out.size() < want && GetTickCount() < end) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(peer_, &readable);
            timeval tv{0, 100000};
            if (select(0, &readable, nullptr, nullptr, &tv) != 1) continue;
            char buffer[2048];
            int n = recv(peer_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            out.append(buffer, n);
        }
        return out;
    }
    // Closes the accepted connection: in order (FIN), or at once with a reset (linger 0).
    void Close(bool reset) {
        if (reset) {
            linger l{1, 0};
            setsockopt(peer_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
        }
        closesocket(peer_);
        peer_ = INVALID_SOCKET;
    }
    // Stops listening, so that the port refuses connections.
    void StopListening() {
        closesocket(listen_);
        listen_ = INVALID_SOCKET;
    }

private:
    SOCKET listen_ = INVALID_SOCKET;
    SOCKET peer_ = INVALID_SOCKET;
    int port_ = 0;
};

// Waits until NetReadable reports 1 (at most 5 s); the last result.
int WaitReadable(NetSocket s) {
    int r = 0;
    for (int i = 0; i < 500 && (r = NetReadable(s)) == 0; ++i) Sleep(10);
    return r;
}

// Reads what is waiting until want bytes have come, the peer closed, or an error.
std::string Drain(NetSocket s, size_t want, int& last) {
    std::string out;
    char buffer[100];  // small, so that a long line takes several reads
    while (out.size() < want && WaitReadable(s) == 1) {
        last = NetRecv(s, buffer, sizeof buffer);
        if (last <= 0) break;
        out.append(buffer, last);
    }
    return out;
}

// A connect begun without waiting and checked every few milliseconds, as the module's frames do; true once it
// has finished, false when it failed or took longer than timeoutMs.
bool Connects(NetSocket s, const NetAddress& addr, int timeoutMs) {
    int state = NetConnectStart(s, addr);
    for (int waited = 0; state == kConnectPending && waited < timeoutMs; waited += 5) {
        Sleep(5);
        state = NetConnectCheck(s);
    }
    return state == kConnectDone;
}

NetSocket ConnectTo(int port) {
    NetAddress addr;
    if (!NetNumericAddress("127.0.0.1", port, &addr)) return kNoSocket;
    NetSocket s = NetOpen();
    if (s == kNoSocket) return s;
    if (!Connects(s, addr, 3000)) {
        NetClose(s);
        return kNoSocket;
    }
    return s;
}

void ResolvesIntoASocketAddress() {
    struct {
        const char* host;
        int port;
        bool ok;
    } cases[] = {
        {"127.0.0.1", 6667, true}, {"localhost", 1, true},  {"127.0.0.1", 65535, true},
        {"127.0.0.1", 0, false},   {"127.0.0.1", 65536, false}, {"127.0.0.1", -1, false},
        {nullptr, 6667, false},    {"no.such.host.invalid", 6667, false},
    };
    for (const auto& c : cases) {
        NetAddress addr;
        memset(&addr, 0x55, sizeof addr);
        char failure[200];
        bool ok = NetResolve(c.host, c.port, &addr, failure, sizeof failure);
        if (!ok && c.host && c.port == 6667 && failure[0] == '\0') Fail(__FILE__, __LINE__, "no reason given");
        std::string label = std::string(c.host ? c.host : "(null)") + ":" + std::to_string(c.port);
        if (ok != c.ok) Fail(__FILE__, __LINE__, label + ": resolved " + (ok ? "but should not" : "not"));
        if (!ok || !c.ok) continue;
        sockaddr_in sin;
        memcpy(&sin, addr.bytes, sizeof sin);
        CHECK_EQ_INT(sin.sin_family, AF_INET);
        CHECK_EQ_INT(ntohs(sin.sin_port), c.port);
        CHECK_EQ_INT(ntohl(sin.sin_addr.s_addr), INADDR_LOOPBACK);
        // The rest of the record is zeroed, not left as it was.
        CHECK_EQ_INT(addr.bytes[sizeof addr.bytes - 1], 0);
    }
    CHECK(!NetResolve("127.0.0.1", 6667, nullptr, nullptr, 0));
    // A dotted address is taken without a lookup; a name is not.
    NetAddress addr;
    CHECK(NetNumericAddress("127.0.0.1", 6667, &addr));
    CHECK(!NetNumericAddress("localhost", 6667, &addr));
}

void CreatesSockets() {
    CHECK(NetCanCreateSockets());
    NetSocket s = NetOpen();
    CHECK(s != kNoSocket);
    NetClose(s);
    NetClose(kNoSocket);  // harmless
}

void ExchangesLinesBothWays() {
    Listener server;
    NetSocket s = ConnectTo(server.port());
    CHECK(s != kNoSocket);
    if (s == kNoSocket) return;
    CHECK(server.Accept());
    CHECK_EQ_INT(NetReadable(s), 0);  // nothing sent yet

    const std::string welcome = ":irc.test 001 Kestrel :Welcome\r\n";
    server.Send(welcome);
    int last = 0;
    CHECK_EQ_STR(Drain(s, welcome.size(), last), welcome);

    const std::string line = "PRIVMSG #TELEMETRY :!Earth 1 2 3\r\n";
    CHECK_EQ_INT(NetSend(s, line.data(), static_cast<int>(line.size())), line.size());
    CHECK_EQ_STR(server.Receive(line.size()), line);

    // A line longer than one read arrives whole over several reads, in order.
    std::string longLine = ":peer PRIVMSG #TELEMETRY :" + std::string(600, 'x') + "\r\n";
    server.Send(longLine);
    CHECK_EQ_STR(Drain(s, longLine.size(), last), longLine);

    char buffer[8];
    CHECK_EQ_INT(NetRecv(s, buffer, 0), kNetWouldBlock);
    NetClose(s);
}

void SeesThePeerClose() {
    // Either way the connection is over: the read after the last data gives kNetClosed or kNetError, never
    // "try again" (wine reports a reset as an orderly close, Windows as an error).
    struct {
        const char* name;
        bool reset;
    } cases[] = {{"orderly close", false}, {"reset", true}};
    for (const auto& c : cases) {
        Listener server;
        NetSocket s = ConnectTo(server.port());
        CHECK(s != kNoSocket && server.Accept());
        if (s == kNoSocket) continue;
        server.Send("bye\r\n");
        Sleep(50);
        server.Close(c.reset);
        // What was sent before an orderly close is still read; then the close itself shows as readable.
        int last = 1;
        std::string got = Drain(s, 100, last);
        if (!c.reset) CHECK_EQ_STR(got, "bye\r\n");
        if (last != kNetClosed && last != kNetError)
            Fail(__FILE__, __LINE__, std::string(c.name) + ": last read gave " + std::to_string(last));
        NetClose(s);
    }
}

void ConnectToAClosedPortFails() {
    Listener server;
    int port = server.port();
    server.StopListening();
    NetAddress addr;
    CHECK(NetNumericAddress("127.0.0.1", port, &addr));
    NetSocket s = NetOpen();
    CHECK(!Connects(s, addr, 3000));
    char reason[200];
    NetFailureText(reason, sizeof reason);
    CHECK(reason[0] != '\0');
    NetClose(s);
}

void SendAfterTheConnectionIsGoneFails() {
    Listener server;
    NetSocket s = ConnectTo(server.port());
    CHECK(s != kNoSocket && server.Accept());
    if (s == kNoSocket) return;
    server.Close(true);
    Sleep(100);
    const std::string line = "PING :x\r\n";
    int result = 0;
    for (int i = 0; i < 50 && result != kNetError; ++i) {
        result = NetSend(s, line.data(), static_cast<int>(line.size()));
        Sleep(10);
    }
    CHECK_EQ_INT(result, kNetError);
    NetClose(s);
}

}  // namespace

extern const wintest::Case kNetCases[] = {
    {"net: resolves host and port into a socket address", ResolvesIntoASocketAddress},
    {"net: creates and closes sockets", CreatesSockets},
    {"net: exchanges lines both ways on loopback", ExchangesLinesBothWays},
    {"net: sees the peer close or reset the connection", SeesThePeerClose},
    {"net: a connect to a closed port fails", ConnectToAClosedPortFails},
    {"net: a send after the peer reset fails", SendAfterTheConnectionIsGoneFails},
};
extern const int kNetCaseCount = sizeof kNetCases / sizeof kNetCases[0];
