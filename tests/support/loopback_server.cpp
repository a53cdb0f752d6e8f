// tests/support/loopback_server.cpp — the scripted loopback TCP server.
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testsupport {

LoopbackServer::LoopbackServer(int backlog) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listen_ < 0) throw std::runtime_error("socket failed");
    int one = 1;
    // Lets a fresh server bind while sockets of an earlier test on the same address sit in
    // TIME_WAIT.
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the kernel pick a free port; getsockname then reads back which one.
    addr.sin_port = 0;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) throw std::runtime_error("bind failed");
    if (listen(listen_, backlog) < 0) throw std::runtime_error("listen failed");
    socklen_t len = sizeof addr;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

LoopbackServer::~LoopbackServer() {
    CloseClient();
    CloseListener();
}

// Only one client is held: a later Accept replaces client_.
bool LoopbackServer::Accept(int timeoutMs) {
    pollfd p{listen_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    client_ = accept(listen_, nullptr, nullptr);
    return client_ >= 0;
}

bool LoopbackServer::Send(const std::string& bytes) {
    if (client_ < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(client_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The first poll may wait waitMs; after that waitMs is 0, so the loop only collects bytes already
// queued and stops as soon as the socket is idle.
void LoopbackServer::Drain(int waitMs) {
    if (client_ < 0) return;
    char buf[65536];
    pollfd p{client_, POLLIN, 0};
    while (poll(&p, 1, waitMs) > 0) {
        ssize_t n = recv(client_, buf, sizeof buf, 0);
        // On peer close the loop just stops; client_ stays open and later drains keep returning
        // here.
        if (n <= 0) break;
        received_.append(buf, static_cast<size_t>(n));
        waitMs = 0;
    }
}

const std::string& LoopbackServer::Received(int waitMs) {
    Drain(waitMs);
    return received_;
}

// Searches everything received since the last ClearReceived, so text that arrived earlier
// satisfies it at once; new data is pulled in 10 ms polls.
bool LoopbackServer::WaitFor(const std::string& text, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (received_.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end) return false;
        Drain(10);
    }
    return true;
}

void LoopbackServer::CloseClient() {
    if (client_ >= 0) close(client_);
    client_ = -1;
}

void LoopbackServer::CloseListener() {
    if (listen_ >= 0) close(listen_);
    listen_ = -1;
}

}  // namespace testsupport
